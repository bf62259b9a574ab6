#pragma once

// The global messages of the match: text templates with a sound, registered
// by name once per world and addressed by index. One table per process.
//
// Registers the message of that name: its index, or -1 when there is no
// text template of that name. The same template gives the same index.
int registerGlobalText(const char* name);
// The index of the message for a TText value, registered on first use; -1
// when the enumeration has no such element.
int findGlobalTextIndex(int textValue);
void clearGlobalTexts();
// The message's template and sound; -1 outside the table.
int globalTextTemplate(int index);
int globalTextSound(int index);
int globalTextCount();
