// Moving notebooks in and out: export to Markdown files or JSON, import from them and from
// CherryTree documents.
#include "cli/uclicommands.h"
#include "cli/ucliexportpage.h"
#include "cli/uclijson.h"
#include "cli/uclilockednotebook.h"
#include "cli/uclimarkdown.h"
#include "cli/uclinotebook.h"
#include "core/import/ucherrytreeimport.h"
#include "core/notebook/udatamodel.h"

#include <filesystem>
#include <ostream>

// Settles the output options first, then opens the notebook. Markdown export writes its own set of
// files; the other three formats are built completely in memory and share one way out, to a file
// or standard output.
int CommandExport(const TCliArgs &args, TCliIO &io) {
  const char *usage =
      "hushleaf-cli export NOTEBOOK (--markdown DIR | --json FILE | --html FILE [PATH] | "
      "--pdf FILE [PATH]) [--force] [PASSWORD OPTION]";
  if (args.Help()) {
    io.Out << "usage: " << usage << "\n\n"
           << "Writes the whole notebook in plain text.\n"
              "  --markdown DIR  one .md file per entry: the line \"# \" and the title, an empty "
              "line,\n"
              "                  then the body exactly; children in a folder named like the "
              "file\n"
              "                  without .md; names begin with the position (001-, 002-, ...)\n"
              "  --json FILE     the tree as JSON: {\"title\", \"content\", \"children\"} from "
              "the\n"
              "                  invisible root down; \"-\" writes to standard output\n"
              "  --html FILE     one HTML page that loads nothing from elsewhere: a table of\n"
              "                  contents, then every entry's title and its body rendered from\n"
              "                  Markdown; with PATH only that entry and those below it; \"-\"\n"
              "                  writes to standard output\n"
              "  --pdf FILE      the same page as a PDF file, on A4 or Letter paper as the\n"
              "                  locale has it (LC_MEASUREMENT), with page numbers\n"
              "  --force         export into a folder that is not empty, or replace FILE\n"
              "The exported text is not encrypted: choose where it goes with care.\n\n"
           << KPasswordHelp;
    return CliExitOk;
  }
  const auto markdown = args.Value("markdown");
  const auto page = args.Value("html");
  const auto pdf = args.Value("pdf");
  // From here json is the output name of whichever single-file format was chosen, not just of
  // --json: with --html out.html it holds "out.html".
  const auto json = page ? page : pdf ? pdf : args.Value("json");
  // The second name, the PATH of one entry, is accepted only for HTML and PDF, the formats that
  // can export part of the tree.
  args.ExpectPositionals(1, page || pdf ? 2 : 1, usage);
  // Counts the formats given, each condition adding 0 or 1. JSON is counted through Has because
  // the variable json is also set by --html and --pdf; counting that would make a lone --html come
  // to 2.
  if (markdown.has_value() + args.Has("json") + page.has_value() + pdf.has_value() != 1)
    ThrowUsage("give one of --markdown DIR, --json FILE, --html FILE or --pdf FILE; usage: " +
               std::string(usage));
  const bool force = args.Has("force");
  // Refuse before the password is asked when the result could not be written anyway.
  if (json && *json != "-" && !force && PathTaken(*json))
    ThrowUsage(*json + " exists; give --force to replace it");
  // --force allows replacing a plain file only. A folder or device under that name is refused
  // here, before the password is asked.
  if (json && *json != "-" && force && PathTaken(*json) && !IsPlainFile(*json))
    throw ECliError(CliExitFile, *json + ": something that is not a plain file is in the way");
  // With an error code the folder test does not throw: for a path that does not exist is_directory
  // gives false, and the export goes on.
  std::error_code error;
  if (markdown && !force && std::filesystem::is_directory(*markdown, error) &&
      !std::filesystem::is_empty(*markdown, error))
    ThrowUsage(*markdown + " is not empty; give --force to export into it anyway");

  const auto model = OpenNotebook(args.Positionals()[0], PasswordSourceFromArgs(args, "", io.Err));
  // Needed by all formats, as the tree is of any depth until this check has passed.
  CheckEntryDepth(*model->Root());
  if (markdown) {
    ExportMarkdown(*model->Root(), *markdown, force);
    return CliExitOk;
  }
  // The order of the tests must match the one that set json above, so that the content and the
  // file name belong to the same option. The PDF is carried as bytes in the string.
  const std::string text = page  ? ExportPageHtml(*model, args)
                           : pdf ? ExportPagePdf(*model, args)
                                 : TreeToJson(*model->Root());
  // Markdown has already returned, so one of the other three formats was given and json holds a
  // name. The "-" applies to PDF as well.
  if (*json == "-")
    io.Out << text;
  else
    WriteOutputFile(*json, text, force);
  return CliExitOk;
}

namespace {

// Only exactly 1 takes the singular: 0 gives "0 entries", 1 gives "1 entry".
std::string Counted(int count, const char *one, const char *other) {
  return std::to_string(count) + " " + (count == 1 ? one : other);
}

// Appends the document's top-level nodes to root; returns the summary line.
std::string ImportCherryTree(const std::string &file, TEntryTreeNode &root) {
  // The document is read completely into this object before root is touched, so a failed import
  // adds nothing to the tree.
  TCherryTreeImport imported;
  try {
    imported = ImportCherryTreeFile(file);
  } catch (const ECherryTreeError &error) {
    // An encrypted document is reported as a usage error, since the user has to supply another
    // file; other failures count as bad data. The file name is put in front of either message.
    throw ECliError(error.Kind() == TCherryTreeFailure::Encrypted ? CliExitUsage : CliExitData,
                    file + ": " + error.what());
  }
  // Ownership of each node, with all below it, passes to root, in the order of the document.
  for (auto &entry : imported.Entries)
    root.AddChild(std::move(entry));
  // The counts were taken by the importer, so moving the entries away does not affect them.
  // Example: "Imported notes.ctd: 12 entries, 1 attachment, 0 elements skipped."
  return "Imported " + file + ": " + Counted(imported.EntryCount, "entry", "entries") + ", " +
         Counted(imported.AttachmentCount, "attachment", "attachments") + ", " +
         Counted(imported.SkippedCount, "element skipped", "elements skipped") + ".\n";
}

} // namespace

// Builds the whole tree in memory, then asks for the password, and only then takes the lock and
// writes. A failure in any earlier step leaves the output file as it was.
int CommandImport(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli import (--markdown DIR | --json FILE | --cherrytree FILE) "
                      "--output NOTEBOOK [--force] [PASSWORD OPTION]";
  if (args.Help()) {
    io.Out << "usage: " << usage << "\n\n"
           << "Makes a new notebook from what export wrote, so that export then import gives "
              "back\nthe same tree, or from a folder of Markdown notes another program wrote.\n"
              "  --markdown DIR  .md files and folders of notes in the order of their number\n"
              "                  prefix, then by name; an exported file's heading is its title,\n"
              "                  else the front matter's title: or the file's name. Also an\n"
              "                  Obsidian vault or Joplin's Markdown + Front Matter export:\n"
              "                  images and files the notes show or link to (![[NAME]],\n"
              "                  ![](path), _resources) become attachments, [[links]] and\n"
              "                  links to .md files become links between entries. Names\n"
              "                  starting with \".\" are passed over, symbolic links never\n"
              "                  followed; unreadable files are skipped and counted\n"
              "  --json FILE     JSON as export writes it; \"-\" reads standard input\n"
              "  --cherrytree FILE\n"
              "                  a CherryTree document, XML (.ctd) or SQLite (.ctb), not\n"
              "                  password-protected: its nodes become entries, rich text\n"
              "                  Markdown, code nodes fenced code, images attachments, tables\n"
              "                  Markdown tables; what has no counterpart is left out and\n"
              "                  counted. Prints what came in.\n"
              "  --output FILE   the notebook to write\n"
              "  --force         replace an existing notebook\n"
              "  --wait SECONDS  how long to wait while another program saves it (30)\n"
              "The password of the new notebook is asked twice on the terminal.\n\n"
           << KPasswordHelp;
    return CliExitOk;
  }
  // Input and output are both named by options, so a stray name on the command line is an error.
  args.ExpectPositionals(0, 0, usage);
  const auto markdown = args.Value("markdown");
  const auto json = args.Value("json");
  const auto cherry = args.Value("cherrytree");
  const auto output = args.Value("output");
  // Exactly one source is accepted: none gives 0 and two give 2, and both are refused.
  if (markdown.has_value() + json.has_value() + cherry.has_value() != 1)
    ThrowUsage("give one of --markdown DIR, --json FILE or --cherrytree FILE; usage: " +
               std::string(usage));
  if (!output)
    ThrowUsage("give --output NOTEBOOK; usage: " + std::string(usage));
  // An early answer, before the input is read and the password typed. It is not the final one, as
  // the file may still appear in the meantime; the test is repeated under the lock.
  if (!args.Has("force") && PathTaken(*output))
    ThrowUsage(*output + " exists; give --force to replace it");
  const TPasswordSource source = PasswordSourceFromArgs(args, "", io.Err);
  // Descriptor 0 is standard input. The JSON is read from it to the end before the password is
  // asked, so it cannot supply both.
  if (json && *json == "-" && source.Fd && *source.Fd == 0)
    ThrowUsage("standard input carries the JSON; give the password another way");

  TDataModel model;
  model.Clear(); // no default entry: the tree is what the input holds
  std::string summary;
  // Each branch fills the same root. Only the Markdown and CherryTree importers return a summary;
  // for JSON it stays empty and nothing is printed at the end.
  if (markdown) {
    summary = ImportMarkdown(*markdown, *model.Root(), io.Err);
  } else if (cherry) {
    summary = ImportCherryTree(*cherry, *model.Root());
  } else {
    // The outermost JSON object becomes the root itself, not an entry below it, which is how
    // export writes the tree.
    JsonToTree(ReadInput(*json, io), *model.Root());
    // Only a warning: the import goes on, and the entries below the root are saved.
    if (!model.Root()->Content.empty())
      io.Err << "hushleaf-cli: import: the root's content is not kept: notebooks store only "
                "the entries below the root\n";
  }
  // Asked after the import, so that unusable input is reported before the user has typed a new
  // password twice.
  const TSecret password =
      ReadNewPassword(source, "Password for the new notebook " + *output + ": ");
  // Whether a notebook is there is decided under its lock, as the replace happens.
  const TFileLock lock(*output, LockWaitFromArgs(args));
  // Asks the lock, not PathTaken, so that a notebook another program saved since the first test is
  // not replaced without --force. The lock lasts until the function returns and so covers the
  // save.
  if (!args.Has("force") && lock.Exists())
    ThrowUsage(*output + " exists; give --force to replace it");
  WarnAboutHardLinks(lock, *output, io.Err);
  SaveNotebook(model, *output, password);
  // Printed after the save, so the summary never announces an import that was not stored.
  io.Out << summary;
  return CliExitOk;
}
