# `make install PREFIX=...` (cmake --install build --prefix PREFIX): the door, the sysop's tools,
# the stable delivered with the door, a sample configuration file, the manual page and the
# sysop's guide, in the usual places below PREFIX. cmake/uninstall.cmake removes the same list
# again, so the two lists change together.
install(TARGETS racelot racelot-stable racelot-admin RUNTIME DESTINATION bin)
if(TARGET racelot-sysop)
  install(TARGETS racelot-sysop RUNTIME DESTINATION bin)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/RACELOT.DAT ${PROJECT_SOURCE_DIR}/data/stable.txt
              ${PROJECT_SOURCE_DIR}/docs/racelot.cfg.sample
        DESTINATION share/racelot)
install(FILES ${PROJECT_SOURCE_DIR}/docs/racelot.1 DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/SYSOP.md DESTINATION share/doc/racelot)
