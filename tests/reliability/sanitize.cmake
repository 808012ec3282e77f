# Build settings of the sanitizer tree (COLORPICKER_SANITIZE): ASan and UBSan on
# every target, any report fatal. The runtimes are linked statically into each
# executable, so they come before the fake camera that the tests preload and
# need no LD_PRELOAD of their own. Leak checking runs at exit, with the
# suppressions of lsan.supp (make test passes them in LSAN_OPTIONS).
set(SANITIZE_COMPILE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
set(SANITIZE_LINK -fsanitize=address,undefined -static-libasan -static-libubsan)
add_compile_options(${SANITIZE_COMPILE})
add_link_options(${SANITIZE_LINK})

# Mesa unloads its DRI driver when a display closes, and the leak check at exit
# could then not tell that what the driver still holds is the driver's. Each
# executable therefore keeps it loaded: it is linked in under its soname, from a
# link in the build tree, and Mesa's own dlopen of the same file finds it loaded.
find_file(MESA_DRI_DRIVER swrast_dri.so
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib/dri NO_DEFAULT_PATH)
if(MESA_DRI_DRIVER)
  set(mesa_dir ${CMAKE_BINARY_DIR}/mesa)
  file(MAKE_DIRECTORY ${mesa_dir})
  file(CREATE_LINK ${MESA_DRI_DRIVER} ${mesa_dir}/libgallium_dri.so SYMBOLIC)
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--no-as-needed,${mesa_dir}/libgallium_dri.so,--as-needed,-rpath,${mesa_dir}>")
endif()
