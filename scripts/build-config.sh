# Sourced by the scripts: how the build folders are configured. Ninja where
# it is installed (a folder configured before keeps its generator), lld as
# the linker where it is installed.
build_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTIR_WERROR=ON)
if command -v ld.lld >/dev/null 2>&1; then
  build_options+=(-DVANTIR_LINKER=lld)
fi

# configure DIR [CMAKE OPTION...]
configure() {
  local dir=$1; shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
  cmake -S . -B "$dir" "${generator[@]}" "${build_options[@]}" "$@"
}

# The fuzz programs: clang, with the address and undefined behaviour checks,
# and nothing but their own targets.
configure_fuzz() {
  configure build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVANTIR_SANITIZE=address,undefined -DVANTIR_BUILD_FUZZ=ON -DVANTIR_BUILD_TESTS=OFF \
    -DVANTIR_BUILD_BENCH=OFF
}
