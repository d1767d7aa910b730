// M_LanguageBand: where each source language's message numbers lie once loaded. A results client loads a file's
// diagnostics for one language, and the loaded message number is the analyser's number plus that language's base:
// languages 0 to 3 have the bases 10000, 20000, 30000 and 40000; language 4 (and any other value) has base 0, so its
// numbers load unchanged. Reading a loaded number back gives the highest band whose base it reaches.
#ifndef VELK_MESSAGE_M_LANGUAGEBAND_H
#define VELK_MESSAGE_M_LANGUAGEBAND_H

// The banded languages, in order: entry i is the base of language i.
constexpr int M_languageBandBases[] = {10000, 20000, 30000, 40000};
constexpr int M_languageBandCount = static_cast<int>(sizeof M_languageBandBases / sizeof M_languageBandBases[0]);
// The language whose numbers are not shifted (the first value past the banded ones).
constexpr int M_unbandedLanguage = M_languageBandCount;

// The base added to language's message numbers: 0 for a language outside the banded ones.
inline int M_languageBandBase(int language) {
  return language >= 0 && language < M_languageBandCount ? M_languageBandBases[language] : 0;
}

// A loaded message number split into its language and the analyser's own number.
struct M_LanguageBandSplit {
  int language;
  int number;
};

// The language of the highest band whose base loadedNumber reaches, and loadedNumber less that base; a number below
// every base is of M_unbandedLanguage and unchanged.
inline M_LanguageBandSplit M_splitLanguageBand(int loadedNumber) {
  for (int language = M_languageBandCount - 1; language >= 0; --language) {
    if (loadedNumber >= M_languageBandBases[language]) {
      return M_LanguageBandSplit{language, loadedNumber - M_languageBandBases[language]};
    }
  }
  return M_LanguageBandSplit{M_unbandedLanguage, loadedNumber};
}

#endif
