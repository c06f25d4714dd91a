/*
 * Holds the French error texts of the narrative script reader as Windows-1252 bytes, with accented
 * letters written as hex escapes.
 */
#include "narrative/narrative_messages.h"

const char *const kNarrativeFatalError = "Script narratif: erreur fatale";
const char *const kMsgSyntax = "erreur de syntaxe.";
// Split in two because a hex escape takes every hex digit after it: the "e" would join \xe9.
const char *const kMsgSectionOutOfContext = "section utilis\xe9"
                                            "e hors de son contexte.";
const char *const kMsgSectionParity = "erreur de parit\xe9 section.";
const char *const kMsgUnexpectedEnd = "fin de fichier inattendue.";
const char *const kMsgTokenOutOfContext = "token utilis\xe9 hors de son contexte.";
const char *const kMsgBlockParity = "erreur de parit\xe9 bloc.";
const char *const kMsgMissingParameterFormat = "param\xe8tre obligatoire \"%s\" manquant.";
const char *const kMsgIllegalOperator = "op\xe9rateur ill\xe9gal.";
const char *const kMsgIllegalOperandType = "type op\xe9rande ill\xe9gal.";
