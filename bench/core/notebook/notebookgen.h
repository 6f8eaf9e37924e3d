#pragma once
// The large test notebook shared by the model benchmarks: 10,000 entries with about 50 MB of body
// text, mostly ASCII with German, French, Greek, Cyrillic, CJK and emoji words mixed in, markup
// characters that need escaping, and one branch nested 300 deep. The same bytes on every run.

#include "core/notebook/udatamodel.h"

inline constexpr const char *kBenchPassword = "correct horse battery staple";
// A word that stands in about one entry in fifty, as a search would look for.
inline constexpr const char *kBenchQuery = "Bericht";

// Replaces the model's tree by the test notebook (saved with kBenchPassword by the benchmarks).
// Fewer entries give a smaller notebook of the same kind (the long branch starts halfway).
void GenerateLargeNotebook(TDataModel &model, int entries = 10000);
// A notebook as a person keeps one for years: 10,000 entries of a few hundred bytes each and 30
// long ones of 1 to 2 MB (pasted logs, a draft), about 50 MB of XML and 68 MB on disk.
// Fewer entries give a small notebook of the same kind, without the long ones.
void GenerateKeptNotebook(TDataModel &model, int entries = 10000);
// The XML text of a notebook of count entries without titles of their own, each with a short body,
// the last one titled: nested each in the one before when deep, else all side by side. Both forms
// have the same bytes in a different order.
std::string UntitledNotebookXml(int count, bool deep);
