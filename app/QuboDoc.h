#pragma once
// The program's one document: the four DeviceParams records of the GUI-free
// half, reachable by the workers and pages through g_pDocData.

#include <wx/object.h>

#include "core/model/Document.h"

class CQubo_ZodozozUvoDoc : public wxObject, public CQuboDocData {
public:
    CQubo_ZodozozUvoDoc();
    ~CQubo_ZodozozUvoDoc() override;
    CQubo_ZodozozUvoDoc(const CQubo_ZodozozUvoDoc&) = delete;
    CQubo_ZodozozUvoDoc& operator=(const CQubo_ZodozozUvoDoc&) = delete;

    // "QuboSettings.txt" in the data folder; a failure is ignored.
    void WriteSettingsText() const;
};
