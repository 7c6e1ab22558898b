# `make install PREFIX=...` (cmake --install build --prefix PREFIX): the door, the sysop's tools,
# the stable delivered with the door, a sample configuration file, a manual page for each and the
# sysop's guide, in the usual places below PREFIX. cmake/uninstall.cmake removes the same list
# again, so the two lists change together.
# Included at the end of the top CMakeLists.txt, once every target is known.
install(TARGETS racelot racelot-stable racelot-admin racelot-sysop racelot-league
        RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/data/RACELOT.DAT ${PROJECT_SOURCE_DIR}/data/stable.txt
              ${PROJECT_SOURCE_DIR}/docs/racelot.cfg.sample
        DESTINATION share/racelot)
install(FILES ${PROJECT_SOURCE_DIR}/docs/racelot.1 ${PROJECT_SOURCE_DIR}/docs/racelot-sysop.1
              ${PROJECT_SOURCE_DIR}/docs/racelot-stable.1 ${PROJECT_SOURCE_DIR}/docs/racelot-admin.1
              ${PROJECT_SOURCE_DIR}/docs/racelot-league.1
        DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/SYSOP.md DESTINATION share/doc/racelot)
