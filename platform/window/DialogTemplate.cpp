/*
 * Finds a template's control by id: the first in creation order wins, so IDC_STATIC gives the
 * first label; nullptr when none matches.
 */
#include "platform/window/DialogTemplate.h"

const ControlTemplate* DialogTemplate::Find(int controlId) const {
  for (const ControlTemplate& control : controls) {
    if (control.id == controlId) return &control;
  }
  return nullptr;
}
