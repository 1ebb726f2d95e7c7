# The Debian package (cpack -G DEB, or scripts/package): orvanta_<version>_<arch>.deb holding the
# install tree under /usr. Depends comes from the shared libraries the programs and plug-ins
# link (dpkg-shlibdeps), plus what they load at run time without linking it: the Qt platform
# plug-ins and an OpenGL driver.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VENDOR Tamsorel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tamsorel <support@tamsorel.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture viewer that shows pictures as a wall in a 3D scene")
set(CPACK_PACKAGE_DESCRIPTION "Every picture opened becomes a textured plane on a wall in a\n\
three-dimensional scene, in front of a sky; the camera glides over the wall as you move and\n\
zoom. Opens JPEG, JPEG 2000, PNG, GIF, BMP, TIFF, Targa, PCX, Photoshop, Paint Shop Pro, SGI,\n\
Photo CD, portable maps, icons, metafiles, DirectDraw surfaces and more.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.tamsorel.com/orvanta.php")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
