// The whole platform layer.
#pragma once

#include "vcl/component.h"
#include "vcl/controls.h"
#include "vcl/design.h"
#include "vcl/dialogs.h"
#include "vcl/exception.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/menus.h"
#include "vcl/registry.h"
#include "vcl/shell.h"
#include "vcl/sysutils.h"
#include "vcl/timer.h"
#include "vcl/types.h"
