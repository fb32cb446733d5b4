// Dialog template 100: the About box opened from the system menu.
#include "res/ResourceBuilders.h"

namespace {

DialogTemplate BuildAboutDialog() {
  namespace cs = ControlStyle;
  using K = ControlKind;
  DialogTemplate dialog;
  dialog.id = IDD_ABOUTBOX;
  dialog.caption = "About Velnor";
  // The width and height are in dialog units, as are all control positions below.
  dialog.cx = 235;
  dialog.cy = 55;
  dialog.fontName = "宋体";
  dialog.fontPointSize = 9;
  dialog.style = DialogStyle::Caption | DialogStyle::SysMenu | DialogStyle::ModalFrame;
  // The icon control's text "128" refers to icon resource 128. The OK button is the default button
  // and opens a tab group.
  dialog.controls = {
      MakeControl(IDC_STATIC, K::Icon, "128", 11, 17, 20, 20, cs::None),
      MakeControl(IDC_STATIC, K::StaticText, "Velnor 1.1", 40, 10, 119, 8, cs::None),
      MakeControl(IDOK, K::PushButton, "OK", 178, 7, 50, 14, cs::TabStop | cs::Group | cs::DefaultButton),
  };
  return dialog;
}

}  // namespace

const DialogTemplate& AboutDialogTemplate() {
  // Built on the first call and kept, so every call returns the same object and the reference
  // stays valid for the whole process.
  static const DialogTemplate dialog = BuildAboutDialog();
  return dialog;
}
