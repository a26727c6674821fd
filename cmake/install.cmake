# What `cmake --install` lays out, in the usual prefix layout, and the Debian package CPack makes
# of it (cpack -G DEB in the build folder):
#   bin/glyphrun
#   share/glyphrun/                     the assets: scenes, templates, animation, settings, each
#                                       JSON file packed (tools/jsonpack); the sounds are
#                                       synthesised by the game as it runs
#   share/applications/ID.desktop       the launcher entry
#   share/metainfo/ID.metainfo.xml      what software centres show
#   share/icons/hicolor/*/apps/ID.*     the icon: scalable SVG and PNG sizes
# The program finds its assets from where it runs (PROGRAM/../share/glyphrun), so bin and share
# keep these names whatever the prefix.
set(GLYPH_APP_ID org.glyphrun.Glyphrun)

install(TARGETS glyphrun RUNTIME DESTINATION bin)
# The packed copy (app/CMakeLists.txt): the same data as the source assets, without their comments.
install(DIRECTORY ${GLYPH_PACKED_ASSETS}/ DESTINATION share/glyphrun)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${GLYPH_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${GLYPH_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${GLYPH_ICON_DIR}/glyphrun.svg DESTINATION share/icons/hicolor/scalable/apps RENAME ${GLYPH_APP_ID}.svg)
foreach(size IN LISTS GLYPH_ICON_SIZES)
  install(FILES ${GLYPH_ICON_DIR}/${size}x${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME ${GLYPH_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/glyphrun)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glyphrun)
set(CPACK_PACKAGE_VENDOR "The Glyphrun developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-finger racing game: draw the shape on the sign ahead")
set(CPACK_PACKAGE_DESCRIPTION "Three runners race side by side along a track. Before each obstacle stands a sign
board with a shape: draw it anywhere on the screen, with the mouse or a finger, and
your runner clears the obstacle with a stunt.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # glyphrun_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Glyphrun developers <dev@glyphrun.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)   # the libraries the program links, from the system's own records
# The text is drawn in DejaVu Sans; on X11 the window draws through GLX (EGL where GLX is missing), with
# Mesa's drivers where there is no other; the sound plays through SDL2_mixer, which the program
# opens itself (so the records do not name it).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libegl1, libsdl2-mixer-2.0-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1, libglx-mesa0, libegl-mesa0, libgl1-mesa-dri")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
