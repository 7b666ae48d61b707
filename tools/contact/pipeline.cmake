# Contact sheets: every sprite frame, picture, animation file and role skin of the built data
# drawn into labelled PNG pages for review. Not part of the normal build:
#   cmake --build build/default --target contact_sheets
#   -> build/default/contact_sheets/*.png and index.txt
# paw_contact draws with the game's own code (role figures come from Global), so it links the
# game library, which is defined after this folder; CMake resolves the name at generate time.
set(PAW_CONTACT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PAW_CONTACT_OUT ${CMAKE_BINARY_DIR}/contact_sheets)

add_executable(paw_contact
    ${PAW_CONTACT_DIR}/contact_main.cpp ${PAW_CONTACT_DIR}/Layout.cpp
    ${PAW_CONTACT_DIR}/Stage.cpp ${PAW_CONTACT_DIR}/Subjects.cpp)
target_link_libraries(paw_contact PRIVATE pawgame paw_warnings)

add_custom_target(contact_sheets
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PAW_CONTACT_OUT}
    COMMAND paw_contact --resources ${CMAKE_BINARY_DIR}/Resources --out ${PAW_CONTACT_OUT}
    COMMENT "Drawing the contact sheets into ${PAW_CONTACT_OUT}"
    USES_TERMINAL VERBATIM)
add_dependencies(contact_sheets paw_contact assets)
