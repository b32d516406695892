#pragma once

#include "interpreters/InterpreterList.h"

#include <string>

/// Before an extension of "RegFileTypes": its interpreter starts inactive.
inline constexpr wchar_t kInactiveMark = L'?';

/// Adds an IFilter interpreter for each extension of a "RegFileTypes" text that the list does not handle yet,
/// inactive where a "?" comes before it. A piece that names no extension adds nothing.
void AddRegFileTypes(CConfigInterpreterList& list, const std::wstring& types);

/// The same, less the interpreters that laying `stored` over the list would never find. That merge looks its
/// entries up by unique name, finding the first of a name, and by file type, finding the first that holds it;
/// an interpreter that it never finds stays as it was made: after every entry that the list held before, of
/// the IFilter kind alone, and left out of every look-up by another before it.
void AddRegFileTypesReachedBy(CConfigInterpreterList& list, const std::wstring& types,
                              CConfigInterpreterList& stored);
