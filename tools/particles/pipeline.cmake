# Particle files: assets/particles/<name>.plist (the engine's text format, see
# engine/render/ParticleFile.h) are copied unchanged to Resources/pawtumble/<name>.plist.
set(PAW_PARTICLES_SOURCE_DIR ${CMAKE_SOURCE_DIR}/assets/particles)
file(GLOB PAW_PARTICLE_SOURCES CONFIGURE_DEPENDS ${PAW_PARTICLES_SOURCE_DIR}/*.plist)
set(PAW_PARTICLE_OUTPUTS "")
foreach(source IN LISTS PAW_PARTICLE_SOURCES)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${PAW_RESOURCES_DIR}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PAW_RESOURCES_DIR}/${name}
        DEPENDS ${source} COMMENT "Copying the particle file ${name}" VERBATIM)
    list(APPEND PAW_PARTICLE_OUTPUTS ${PAW_RESOURCES_DIR}/${name})
endforeach()
add_custom_target(assets_particles DEPENDS ${PAW_PARTICLE_OUTPUTS})
paw_add_asset_outputs(assets_particles)
