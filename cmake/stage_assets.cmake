# Gives the build tree an assets folder of its own, where the program finds it (PROGRAM/../assets):
# a link to each entry of the source assets, so an edited level shows at once. Run at every build:
# new entries are linked, links whose source went away are dropped, and so is the folder of sound
# files older builds wrote here (the game now synthesises its sounds as it runs).
#   cmake -DSOURCE=<source assets> -DDEST=<build assets> -P stage_assets.cmake
file(MAKE_DIRECTORY ${DEST})
file(GLOB entries RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(entry IN LISTS entries)
  if(NOT EXISTS ${DEST}/${entry} AND NOT IS_SYMLINK ${DEST}/${entry})
    file(CREATE_LINK ${SOURCE}/${entry} ${DEST}/${entry} SYMBOLIC)
  endif()
endforeach()
file(GLOB staged RELATIVE ${DEST} ${DEST}/*)
foreach(entry IN LISTS staged)
  if(IS_SYMLINK ${DEST}/${entry} AND NOT EXISTS ${SOURCE}/${entry})
    file(REMOVE ${DEST}/${entry})
  endif()
endforeach()
if(IS_DIRECTORY ${DEST}/sounds AND NOT IS_SYMLINK ${DEST}/sounds AND NOT EXISTS ${SOURCE}/sounds)
  file(REMOVE_RECURSE ${DEST}/sounds)
endif()
