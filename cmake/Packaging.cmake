# Debian package of the installed tree: `cpack -G DEB` in the build directory
# gives ponto_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ponto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ponto Eletrônico")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lembrete da hora de bater o ponto na saída do trabalho")
set(CPACK_PACKAGE_DESCRIPTION "Mostra a hora atual em dígitos grandes. Chegado o horário da saída\ninformado, toma a tela e soa um toque a cada segundo até que o usuário saia.")
set(CPACK_PACKAGE_CONTACT "Equipe do Ponto Eletrônico <ponto@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PACKAGE_NAME ponto)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from dpkg-shlibdeps; the fonts, the sound libraries and the
# sound theme, and Qt's display plugins are only opened at run time, so they
# are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, libasound2, libcanberra0, sound-theme-freedesktop, qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)

include(CPack)
