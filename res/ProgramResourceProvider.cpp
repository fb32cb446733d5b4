/*
 * Gives the platform layer the program's dialog templates, string and icon through one
 * process-wide ResourceProvider that hands each look-up to ResourceLookup.
 */
#include "res/ProgramResourceProvider.h"

#include "res/ResourceLookup.h"

namespace {

class Program final : public ResourceProvider {
 public:
  const DialogTemplate* FindDialog(int id) const override { return FindDialogTemplate(id); }
  std::string LoadString(int id) const override { return LoadResourceString(id); }
  HICON LoadIcon(int id) const override {
    static const Icon appIcon{LoadIconResource(IDR_MAINFRAME)};
    // Only the main icon exists. It is built on first use, and any other id gets nullptr.
    return id == IDR_MAINFRAME ? &appIcon : nullptr;
  }
};

}  // namespace

const ResourceProvider& ProgramResources() {
  static const Program program;
  return program;
}
