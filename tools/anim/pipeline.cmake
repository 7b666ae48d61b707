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

# An animation whose source is gone must not linger in the build and still be found by the game
# (the glob above makes a deleted source re-run this at the next build).
if(NOT PAWTUMBLE_ASSETS_FROM)
    file(GLOB_RECURSE PAW_ANIM_BUILT ${PAW_RESOURCES_DIR}/*.csb)
    foreach(built IN LISTS PAW_ANIM_BUILT)
        if(NOT built IN_LIST PAW_ANIM_OUTPUTS)
            message(STATUS "Removing ${built}: its animation source is gone")
            file(REMOVE ${built})
        endif()
    endforeach()
endif()

add_custom_target(assets_anim DEPENDS ${PAW_ANIM_OUTPUTS})
paw_add_asset_outputs(assets_anim)

if(PAWTUMBLE_TESTS)
    add_test(NAME anim_example_compiles
             COMMAND paw_animc --check ${CMAKE_SOURCE_DIR}/tests/data/anim/example.anim)
endif()
