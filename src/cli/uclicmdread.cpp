// Reading commands: ls, cat, search.
#include "cli/uclicommands.h"
#include "cli/uclinotebook.h"
#include "cli/uclipath.h"
#include "core/i18n/umessages.h"
#include "core/notebook/uattachment.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/usearch.h"

#include <ostream>

namespace {

// Returns whether help was asked for, so that a command can print its help and leave in a single
// condition, before it checks its arguments.
bool PrintHelp(const TCliArgs &args, TCliIO &io, const std::string &text) {
  if (args.Help())
    io.Out << text << "\n" << KPasswordHelp;
  return args.Help();
}

// Walks the tree depth first, each entry before its children. The parent passed in is not printed
// itself, so a call with the root lists only real entries. The depth serves the indent alone: at
// depth 2 a title is preceded by four spaces.
void ListEntries(const TEntryTreeNode &parent, int depth, bool paths, std::ostream &out) {
  for (int i = 0; i < parent.ChildCount(); ++i) {
    const TEntryTreeNode &child = *parent.GetChild(i);
    if (paths)
      out << Printable(EntryPath(child)) << "\n";
    else
      out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << Printable(child.Title)
          << "\n";
    ListEntries(child, depth + 1, paths, out);
  }
}

} // namespace

int CommandLs(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli ls NOTEBOOK [--paths] [PASSWORD OPTION]";
  if (PrintHelp(args, io,
                std::string("usage: ") + usage +
                    "\n\nPrints the titles of all entries, one a line, indented by two spaces per "
                    "level.\n  --paths   print each entry's path instead, as cat takes it\n"))
    return CliExitOk;
  args.ExpectPositionals(1, 1, usage);
  const auto model = OpenNotebook(args.Positionals()[0], PasswordSourceFromArgs(args, "", io.Err));
  // Comes before the listing because ListEntries calls itself once per level; a tree that is
  // refused here has printed nothing yet.
  CheckEntryDepth(*model->Root());
  ListEntries(*model->Root(), 0, args.Has("paths"), io.Out);
  return CliExitOk;
}

// Both the body and an attachment go out as stored, without the Printable step that ls and search
// apply, so that redirected output equals the original.
int CommandCat(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli cat [--attachment NAME] NOTEBOOK PATH [PASSWORD OPTION]";
  if (PrintHelp(args, io,
                std::string("usage: ") + usage +
                    "\n\nPrints the body of one entry exactly as stored. PATH is the titles from "
                    "the top level\ndown joined by \"/\"; inside a title write \"\\/\" for a slash "
                    "and \"\\\\\" for a backslash.\nWhen siblings share a title, \"\\#N\" after it "
                    "picks the N-th of them (ls --paths shows\nthese paths). With --attachment, "
                    "writes the bytes of the entry's attachment NAME\ninstead.\n"))
    return CliExitOk;
  args.ExpectPositionals(2, 2, usage);
  const auto model = OpenNotebook(args.Positionals()[0], PasswordSourceFromArgs(args, "", io.Err));
  // The entry is a reference into the model, which therefore has to stay alive until the output is
  // written.
  const TEntryTreeNode &entry = ResolveEntryPath(*model->Root(), args.Positionals()[1]);
  if (const auto name = args.Value("attachment")) {
    // A null result means the entry has no attachment of that name; this ends in a usage error
    // before any byte is written.
    const TAttachment *attachment = FindAttachment(entry, *name);
    if (!attachment)
      ThrowUsage(TranslateFmt("cli.error.noattachment", {args.Positionals()[1], *name}));
    // Written by length, so zero bytes inside the data do not cut it short.
    io.Out.write(reinterpret_cast<const char *>(attachment->Data.data()),
                 static_cast<std::streamsize>(attachment->Data.size()));
    return CliExitOk;
  }
  // No line end is added: a body without a final newline is printed without one.
  io.Out << entry.Content;
  return CliExitOk;
}

int CommandSearch(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli search NOTEBOOK QUERY [PASSWORD OPTION]";
  if (PrintHelp(args, io,
                std::string("usage: ") + usage +
                    "\n\nFinds the entries whose title or body contains QUERY, ignoring letter "
                    "case, as the\nprogram's search does. One line per hit: the entry's path, and "
                    "when the body matched,\na tab and an excerpt around the first match.\n"))
    return CliExitOk;
  args.ExpectPositionals(2, 2, usage);
  const auto model = OpenNotebook(args.Positionals()[0], PasswordSourceFromArgs(args, "", io.Err));
  CheckEntryDepth(*model->Root()); // the paths of the hits are built recursively
  // The hits point at nodes of the model instead of copying them, so their paths can be built from
  // the tree while it is still open.
  for (const auto &hit : SearchEntries(model->Root(), args.Positionals()[1])) {
    const TEntryTreeNode &node = *hit.Node;
    // The invisible root matches only through its catalogue title; it has no path to show.
    if (!node.Parent())
      continue;
    io.Out << Printable(EntryPath(node));
    // An empty snippet means there is no excerpt to show; the line is then the path alone, without
    // a tab.
    if (!hit.Snippet.empty()) {
      std::string snippet = hit.Snippet;
      // The tab separates path and excerpt, so tabs from the body become spaces and the line keeps
      // one separator. The change is made on a copy, as the hit is const.
      for (char &c : snippet)
        if (c == '\t')
          c = ' ';
      io.Out << "\t" << Printable(snippet);
    }
    io.Out << "\n";
  }
  // A search without hits is no failure: it prints nothing and returns the same status.
  return CliExitOk;
}
