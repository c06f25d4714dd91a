#pragma once
// The messages of narrative script errors (Windows-1252), shown as "%s,\n\n[ligne %u]: %s".

extern const char *const kNarrativeFatalError;       // "Script narratif: erreur fatale"
extern const char *const kMsgSyntax;                 // "erreur de syntaxe."
extern const char *const kMsgSectionOutOfContext;    // "section utilisée hors de son contexte."
extern const char *const kMsgSectionParity;          // "erreur de parité section."
extern const char *const kMsgUnexpectedEnd;          // "fin de fichier inattendue."
extern const char *const kMsgTokenOutOfContext;      // "token utilisé hors de son contexte."
extern const char *const kMsgBlockParity;            // "erreur de parité bloc."
extern const char *const kMsgMissingParameterFormat; // "paramètre obligatoire \"%s\" manquant."
extern const char *const kMsgIllegalOperator;        // "opérateur illégal."
extern const char *const kMsgIllegalOperandType;     // "type opérande illégal."
