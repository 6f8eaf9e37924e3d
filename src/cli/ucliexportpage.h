#pragma once
// The export as one page: the whole notebook, or the entry the second positional argument names
// with those below it, as HTML or as a PDF file.

#include <string>

class TCliArgs;
class TDataModel;

std::string ExportPageHtml(const TDataModel &model, const TCliArgs &args);
// The same page in pages. Painting it needs Qt's GUI module, which lives in hushleaf-pdf.so,
// loaded here for this one command so that no other command pays for loading Qt.
std::string ExportPagePdf(const TDataModel &model, const TCliArgs &args);
