# Installs the build into a scratch prefix and checks that each file a desktop
# expects is where it looks, that nothing but the program's files (no libraries but its
# own modules, no headers or test programs) is installed, that the installed
# sonalyx-cli finds its modules; the Python module sits in Debian's python3 path.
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
  if(NOT path MATCHES "^(bin/sonalyx(-cli)?|libexec/sonalyx/sonalyx-(decoder|pictures)\\.so|share/applications/[^/]+\\.desktop|share/metainfo/[^/]+\\.metainfo\\.xml|share/icons/hicolor/[^/]+/apps/sonalyx\\.(png|svg)|share/man/.+|share/doc/sonalyx/.+|share/bash-completion/completions/sonalyx-cli|lib/python3/dist-packages/sonalyx/([_a-z]+\\.py|_sonalyx\\.[^/]+\\.so))$")
    message(SEND_ERROR "unexpected file installed: ${path}")
  endif()
endforeach()

# The picture commands' module draws the idle screen; the decoder's names a file that is
# no sound file (libmagic), where a missing module would say it cannot be loaded.
execute_process(COMMAND ${STAGE_DIR}/bin/sonalyx-cli render --idle -o ${STAGE_DIR}/idle.png
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT rc EQUAL 0 OR NOT EXISTS ${STAGE_DIR}/idle.png)
  message(SEND_ERROR "the installed sonalyx-cli cannot render: ${rc} ${err}")
endif()
file(WRITE ${STAGE_DIR}/note.txt "plain text, no sound\n")
execute_process(COMMAND ${STAGE_DIR}/bin/sonalyx-cli info ${STAGE_DIR}/note.txt
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT err MATCHES "not a sound file Sonalyx can read \\(.*text")
  message(SEND_ERROR "the installed sonalyx-cli does not reach its decoder: ${rc} ${err}")
endif()
file(REMOVE_RECURSE ${STAGE_DIR})
