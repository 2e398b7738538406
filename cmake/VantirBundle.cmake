# Output layout of the application bundle, as the program's path code expects it.
set(VANTIR_BUNDLE ${CMAKE_BINARY_DIR}/Vantir.app)
set(VANTIR_CONTENTS ${VANTIR_BUNDLE}/Contents)
set(VANTIR_MACOS_DIR ${VANTIR_CONTENTS}/MacOS)
set(VANTIR_RESOURCES_DIR ${VANTIR_CONTENTS}/Resources)
set(VANTIR_FRAMEWORKS_DIR ${VANTIR_CONTENTS}/Frameworks)
set(VANTIR_HELPER_BUNDLE ${VANTIR_FRAMEWORKS_DIR}/Vantir\ Helper.app)
set(VANTIR_HELPER_CONTENTS "${VANTIR_FRAMEWORKS_DIR}/Vantir Helper.app/Contents")

# Libraries that the bundle's programs link at start: placed in Frameworks,
# found through the programs' run path.
function(vantir_framework_library target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VANTIR_FRAMEWORKS_DIR}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
endfunction()

# The main program: Contents/MacOS, looking for its libraries in Frameworks.
function(vantir_main_program target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VANTIR_MACOS_DIR}
    BUILD_RPATH "$ORIGIN/../Frameworks"
    INSTALL_RPATH "$ORIGIN/../Frameworks")
endfunction()

# The helper program: Frameworks/Vantir Helper.app/Contents/MacOS.
function(vantir_helper_program target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${VANTIR_HELPER_CONTENTS}/MacOS"
    BUILD_RPATH "$ORIGIN/../../.."
    INSTALL_RPATH "$ORIGIN/../../..")
endfunction()

# Test programs find the bundle's libraries through their run path.
function(vantir_test_program target)
  set_target_properties(${target} PROPERTIES
    BUILD_RPATH "${VANTIR_FRAMEWORKS_DIR}")
endfunction()
