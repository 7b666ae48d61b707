# Animations: every readable source assets/anim/<path>.anim becomes the runtime file
# Resources/pawtumble/<path>.csb (assets/anim/roles/anim_idle.anim -> roles/anim_idle.csb).
# The compiler itself lives in the engine (engine/anim), so tests build fixtures the same way.
set(PAW_ANIM_SOURCE_DIR ${CMAKE_SOURCE_DIR}/assets/anim)

add_executable(paw_animc ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(paw_animc PRIVATE pawengine paw_warnings)

file(GLOB_RECURSE PAW_ANIM_SOURCES CONFIGURE_DEPENDS ${PAW_ANIM_SOURCE_DIR}/*.anim)
set(PAW_ANIM_OUTPUTS "")
foreach(source IN LISTS PAW_ANIM_SOURCES)
    file(RELATIVE_PATH relative ${PAW_ANIM_SOURCE_DIR} ${source})
    string(REGEX REPLACE "\\.anim$" ".csb" relative ${relative})
    set(output ${PAW_RESOURCES_DIR}/${relative})
    add_custom_command(OUTPUT ${output}
        COMMAND paw_animc ${source} ${output}
        DEPENDS ${source} paw_animc
        COMMENT "Compiling animation ${relative}" VERBATIM)
    list(APPEND PAW_ANIM_OUTPUTS ${output})
endforeach()

add_custom_target(assets_anim DEPENDS ${PAW_ANIM_OUTPUTS})
paw_add_asset_outputs(assets_anim)

if(PAWTUMBLE_TESTS)
    add_test(NAME anim_example_compiles
             COMMAND paw_animc --check ${CMAKE_SOURCE_DIR}/tests/data/anim/example.anim)
endif()
