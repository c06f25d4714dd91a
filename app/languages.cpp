#include "app/languages.h"

const LanguageNameRecord LanguageName[kLanguageCount] = {
    {u"English", "english"},  {u"Français", "french"},    {u"Deutsch", "german"},
    {u"Italiano", "italian"}, {u"Espagnol", "spanish"},   {u"Néerlandais", "dutch"},
    {u"Suédois", "swedish"},  {u"Portugais", "portugue"}, {u"Russe", "russian"},
    {u"Polonais", "polish"},  {u"Hongrois", "hungaria"},  {u"Tchèque", "czech"},
    {u"Chinois", "chinese"},  {u"Hébreu", "hebrew"},      {u"USA", "US"},
};

LanguageEntry LanguageTable[kLanguageCount];
int32_t CurrentLanguage = 1;

CStr GetLanguageFolder(int32_t index) {
    if (index < 0 || index >= kLanguageCount || !LanguageTable[index].folderName)
        return CStr();
    return CStr(LanguageTable[index].folderName);
}

CStr GetLanguageFolderName() {
    return GetLanguageFolder(CurrentLanguage);
}
