# SPDX-License-Identifier: MIT
# Debian package of the installed tree: `cpack -G DEB` in the build directory
# gives ponto_<version>_<arch>.deb.

# Manual pages and the changelog go compressed, as Debian wants them; -n
# leaves out the name and time stamp, so the same sources give the same bytes.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(ponto_doc_build ${CMAKE_BINARY_DIR}/doc)
set(ponto_gzipped)
foreach(pair "docs/man/ponto.1:man/ponto.1.gz" "docs/man/ponto.pt_BR.1:man/pt_BR/ponto.1.gz"
             "packaging/changelog:changelog.gz")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 src)
  list(GET pair 1 out)
  get_filename_component(out_dir ${ponto_doc_build}/${out} DIRECTORY)
  add_custom_command(OUTPUT ${ponto_doc_build}/${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${GZIP_EXECUTABLE} -9n -c ${PROJECT_SOURCE_DIR}/${src} > ${ponto_doc_build}/${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/${src} VERBATIM)
  list(APPEND ponto_gzipped ${ponto_doc_build}/${out})
endforeach()
add_custom_target(ponto_docs ALL DEPENDS ${ponto_gzipped})

install(FILES ${ponto_doc_build}/man/ponto.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ponto_doc_build}/man/pt_BR/ponto.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/pt_BR/man1)
install(FILES packaging/copyright ${ponto_doc_build}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
