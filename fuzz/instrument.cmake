# Included before the libraries when ZAZODUR_FUZZ is on: every library gets
# libFuzzer's coverage hooks and the address and undefined-behaviour
# sanitizers, so the harnesses in fuzz/ see the whole program.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR
    "ZAZODUR_FUZZ needs clang (libFuzzer): configure a separate build folder with "
    "-DCMAKE_CXX_COMPILER=clang++ -DZAZODUR_FUZZ=ON, or use fuzz/run.sh.")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
