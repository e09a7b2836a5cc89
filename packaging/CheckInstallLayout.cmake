# Installs the build into a scratch prefix and checks that each file a desktop
# expects is where it looks, and that nothing but the program's files (no libraries,
# headers or test programs) is installed; the Python module sits in Debian's python3 path.
# -DBUILD_DIR=... -DSTAGE_DIR=... [-DEXPECTED=a;b;c] (paths under the prefix)
file(REMOVE_RECURSE ${STAGE_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE_DIR}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

foreach(path IN LISTS EXPECTED)
  if(NOT EXISTS ${STAGE_DIR}/${path})
    message(SEND_ERROR "not installed: ${path}")
  endif()
endforeach()

file(GLOB_RECURSE installed RELATIVE ${STAGE_DIR} ${STAGE_DIR}/*)
foreach(path IN LISTS installed)
  if(NOT path MATCHES "^(bin/sonalyx(-cli)?|share/applications/[^/]+\\.desktop|share/metainfo/[^/]+\\.metainfo\\.xml|share/icons/hicolor/[^/]+/apps/sonalyx\\.(png|svg)|share/man/.+|share/doc/sonalyx/.+|share/bash-completion/completions/sonalyx-cli|lib/python3/dist-packages/sonalyx/([_a-z]+\\.py|_sonalyx\\.[^/]+\\.so))$")
    message(SEND_ERROR "unexpected file installed: ${path}")
  endif()
endforeach()
file(REMOVE_RECURSE ${STAGE_DIR})
