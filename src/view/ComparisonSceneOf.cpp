/*
 * Copies one view's state into a scene, taking the frame only when a signal is loaded; otherwise
 * the scene's frame stays as constructed.
 */
#include "view/ComparisonSceneOf.h"

#include "view/SonalyxView.h"

ComparisonScene ComparisonSceneOf(const CSonalyxView& view)
{
    ComparisonScene scene;
    scene.loaded = view.m_bLoaded != FALSE;
    scene.header = view.GetHeaderFacts();
    scene.plot = view.GetPlotSettings();
    scene.fftPos = view.m_nFftPos;
    if (scene.loaded)
        scene.frame = view.AnalysedFrame();
    return scene;
}
