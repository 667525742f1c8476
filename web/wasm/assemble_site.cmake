# Puts the site together in SITE_DIR: the page's files, the core's modules,
# the program templates, the USB sender's script, and the
# service worker with the list of everything it keeps for offline use and a
# version drawn from their contents.
file(REMOVE_RECURSE ${SITE_DIR})
file(MAKE_DIRECTORY ${SITE_DIR})
# page/usb is a link to the sender's folder, so that the page's imports
# work in the source tree too; the site gets the sender's script below.
file(COPY ${PAGE_DIR}/ DESTINATION ${SITE_DIR} PATTERN "sw.js.in" EXCLUDE PATTERN "usb" EXCLUDE)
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
# The catalogs of the languages besides English, from the same .po files as
# the desktop tool's, as one module the page's i18n.js imports.
execute_process(COMMAND ${NODE} ${PO_DIR}/po2json.mjs ${PO_DIR} ${SITE_DIR}/i18n_catalogs.js
                RESULT_VARIABLE converted)
if(NOT converted EQUAL 0)
  message(FATAL_ERROR "The catalogs in ${PO_DIR} could not be made into the page's data")
endif()

# The HEIC decoder (libheif-js from the npm registry, pinned in
# web/package-lock.json), loaded only when a HEIC photo is opened and kept
# for offline use only then; without it such a photo gets a message.
if(EXISTS ${HEIF_DIR}/libheif-bundle.mjs)
  file(COPY ${HEIF_DIR}/libheif-bundle.mjs ${HEIF_DIR}/LICENSE DESTINATION ${SITE_DIR}/heif)
endif()

file(GLOB_RECURSE assets RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
list(FILTER assets EXCLUDE REGEX "^heif/")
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
