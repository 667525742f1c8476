# Puts the site together in SITE_DIR: the page's files, the core's modules,
# the program templates, the USB sender's script, and the
# service worker with the list of everything it keeps for offline use and a
# version drawn from their contents.
file(REMOVE_RECURSE ${SITE_DIR})
file(MAKE_DIRECTORY ${SITE_DIR})
file(COPY ${PAGE_DIR}/ DESTINATION ${SITE_DIR} PATTERN "sw.js.in" EXCLUDE)
file(COPY ${MODULE_DIR}/quorvane_core.mjs ${MODULE_DIR}/quorvane_core.wasm
          ${MODULE_DIR}/quorvane_core_plain.mjs ${MODULE_DIR}/quorvane_core_plain.wasm
     DESTINATION ${SITE_DIR})
foreach(name config.dat config8x.dat)
  if(NOT EXISTS ${TEMPLATE_DIR}/${name})
    message(FATAL_ERROR "No program template ${TEMPLATE_DIR}/${name}: build the native config_dat and config8x_dat targets first")
  endif()
  file(COPY ${TEMPLATE_DIR}/${name} DESTINATION ${SITE_DIR})
endforeach()
# The desktop's icon, rendered at the sizes an installed web app shows.
foreach(size 192 512)
  set(icon ${ICON_DIR}/${size}x${size}/apps/quorvane.png)
  if(NOT EXISTS ${icon})
    message(FATAL_ERROR "No icon ${icon}: render it with quorvane-render-icon first")
  endif()
  configure_file(${icon} ${SITE_DIR}/icon-${size}.png COPYONLY)
endforeach()
# The USB sender's script; its protocol is in the core's module.
file(COPY ${USB_DIR}/usb_send.js DESTINATION ${SITE_DIR}/usb)

file(GLOB_RECURSE assets RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
list(SORT assets)
set(list "")
set(contents "")
foreach(asset ${assets})
  string(APPEND list "  \"./${asset}\",\n")
  file(SHA256 ${SITE_DIR}/${asset} digest)
  string(APPEND contents "${asset}:${digest}\n")
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING ${version} 0 16 QUORVANE_VERSION)
set(QUORVANE_ASSETS "  \"./\",\n${list}")
configure_file(${PAGE_DIR}/sw.js.in ${SITE_DIR}/sw.js @ONLY)
