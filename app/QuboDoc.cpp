/*
 * Publishes the document through g_pDocData while it lives and passes it to the settings-text
 * export.
 */
#include "app/QuboDoc.h"

#include "core/store/SettingsExport.h"

CQubo_ZodozozUvoDoc::CQubo_ZodozozUvoDoc() { g_pDocData = this; }

CQubo_ZodozozUvoDoc::~CQubo_ZodozozUvoDoc() {
    if (g_pDocData == this) g_pDocData = nullptr;
}

void CQubo_ZodozozUvoDoc::WriteSettingsText() const { WriteSettingsTextFile(*this); }
