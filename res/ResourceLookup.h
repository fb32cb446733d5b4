// Look-up of the program's resources by id: dialog templates 100, 102 and 129, string 101 and
// icon 128.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drawing/Icon.h"
#include "platform/window/DialogTemplate.h"
#include "res/ResourceIds.h"

// The template with this id, or nullptr.
const DialogTemplate* FindDialogTemplate(int id);

// Text of a string-table entry (UTF-8); empty when there is none.
std::string LoadResourceString(int id);

// The images of an icon resource (largest first); empty when there is none.
const std::vector<IconImage>& LoadIconResource(int id);
