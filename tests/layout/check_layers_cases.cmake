# The layer check against small trees: an include against the order fails and
# names its file; includes along the order pass.
# Usage: cmake -DCHECK=<check_layers.cmake> -DWORK_DIR=<scratch folder> -P check_layers_cases.cmake
set(failures)

# expect(NAME pass|fail FILE TEXT [FILE TEXT]...): a tree holding those files.
function(expect name expected)
  set(tree "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${tree}")
  set(files ${ARGN})
  set(first_file "")
  while(files)
    list(POP_FRONT files path text)
    file(WRITE "${tree}/${path}" "${text}\n")
    if(NOT first_file)
      set(first_file "${path}")
    endif()
  endwhile()
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${CHECK}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "${out}${err}")
  if(expected STREQUAL "pass" AND NOT code EQUAL 0)
    list(APPEND failures "${name}: refused, expected to pass:\n${said}")
  elseif(expected STREQUAL "fail")
    if(code EQUAL 0)
      list(APPEND failures "${name}: passed, expected to fail")
    elseif(NOT said MATCHES "${first_file}:")
      list(APPEND failures "${name}: failed without naming ${first_file}:\n${said}")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The window's library reaching into the pages, in either spelling.
expect(ui_includes_tabs fail ui/pages.cpp "#include \"tabs/data/tab_backup.h\"")
expect(ui_includes_tabs_angled fail ui/menu.h "  #  include <tabs/recipes/tab_ai.h>")
# Lower layers reaching up.
expect(utils_includes_base fail utils/log.cpp "#include \"base/settings_manager.h\"")
expect(base_includes_platform fail base/paths.cpp "#include \"platform/autostart.h\"")
expect(platform_includes_ui fail platform/print.cpp "#include \"ui/dialogs.h\"")
expect(tabs_include_app fail tabs/data/page.cpp "#include \"app/page_registry.h\"")
# A folder the order does not know.
expect(unknown_folder fail web/view.cpp "#include \"utils/log.h\"")
# Along the order, its own layer, outside libraries and comments.
expect(along_the_order pass
       app/registry.cpp "#include \"tabs/data/tab_backup.h\"\n#include \"ui/main_window.h\""
       tabs/data/tab_backup.cpp "#include \"ui/page_services.h\"\n#include \"tabs/data/backup_store.h\"\n#include \"base/sync_worker.h\""
       ui/sync_switch.cpp "#include \"base/sync_worker.h\"\n#include \"ui/clickable_label.h\"\n#include <nlohmann/json.hpp>\n#include <QtCore/QObject>"
       ui/menu.cpp "// #include \"tabs/recipes/tab_ai.h\" was here\nconst char* p = \"#include \\\"tabs/x.h\\\"\";"
       utils/log.cpp "#include \"utils/clock.h\"")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "check_layers: every case as expected")
