/*
 * Renders a notebook, or one entry with what lies below it, to HTML, and can turn that HTML into a
 * PDF. MakePage chooses the entries and the title for both exports; LoadPdfModule finds the
 * conversion function in a shared library at run time. A library that cannot be loaded and a
 * failed conversion both raise ECliError with CliExitFile.
 */
#include "cli/ucliexportpage.h"

#include "cli/ucli.h"
#include "cli/ucliargs.h"
#include "cli/uclipath.h"
#include "core/export/uhtmlexport.h"
#include "core/notebook/udatamodel.h"

#include <dlfcn.h>
#include <filesystem>

namespace {

struct TPage {
  std::string Html, Title;
};

TPage MakePage(const TDataModel &model, const TCliArgs &args) {
  TEntryTreeNode &root = *model.Root();
  std::vector<const TEntryTreeNode *> tops;
  std::string title;
  if (args.Positionals().size() > 1) {
    const TEntryTreeNode &entry = ResolveEntryPath(root, args.Positionals()[1]);
    tops.push_back(&entry);
    title = entry.Title;
  } else {
    for (int i = 0; i < root.ChildCount(); ++i)
      tops.push_back(root.GetChild(i));
    // The file name without folder and extension: "work/diary.txt" gives "diary".
    title = std::filesystem::path(args.Positionals()[0]).stem().string();
  }
  return {ExportHtml(root, tops, {title, AttachmentImages()}), title};
}

using TPdfFromHtml = bool (*)(const std::string &html, const std::string &title, std::string &pdf,
                              std::string &error);

// Beside the program (the build folder), else in the private folder of an installed program.
TPdfFromHtml LoadPdfModule() {
  // Kept for later calls; the module stays open after success, as the pointer leads into its code.
  static TPdfFromHtml function = nullptr;
  if (function)
    return function;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  std::string reasons;
  // For /usr/bin/hushleaf-cli these are /usr/bin/hushleaf-pdf.so, then
  // /usr/lib/hushleaf/modules/hushleaf-pdf.so.
  for (const std::filesystem::path &candidate :
       {program.parent_path() / "hushleaf-pdf.so",
        program.parent_path().parent_path() / "lib/hushleaf/modules/hushleaf-pdf.so"}) {
    if (!std::filesystem::exists(candidate, error))
      continue;
    if (void *module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      // The cast is unchecked: the exported function must match TPdfFromHtml exactly.
      function = reinterpret_cast<TPdfFromHtml>(dlsym(module, "HushleafPdfFromHtml"));
      if (function)
        return function;
    }
    reasons += std::string(": ") + dlerror();
  }
  throw ECliError(CliExitFile,
                  "PDF export is not available: hushleaf-pdf.so cannot be loaded" + reasons);
}

} // namespace

std::string ExportPageHtml(const TDataModel &model, const TCliArgs &args) {
  return MakePage(model, args).Html;
}

std::string ExportPagePdf(const TDataModel &model, const TCliArgs &args) {
  // Loaded first, so a missing module is reported before the page is built.
  const TPdfFromHtml pdfFromHtml = LoadPdfModule();
  const TPage page = MakePage(model, args);
  std::string pdf, error;
  if (!pdfFromHtml(page.Html, page.Title, pdf, error))
    throw ECliError(CliExitFile, "cannot make the PDF: " + error);
  return pdf;
}
