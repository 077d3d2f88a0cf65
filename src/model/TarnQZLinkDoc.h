#pragma once
#include "model/Audio_Data.h"
#include "model/ProgramRecord.h"

#include <array>
#include <memory>
#include <string>

class CArchive;

// A device panel's document: the working parameter set and the bank of the 30 stored
// programs, with the bodies of the three files kept from it (parameter file, program-bank
// file, password file). No header, no magic, no counts: the files are the archive forms
// alone. A load that fails for any reason leaves the document exactly as it was.
class CTarnQZLinkDoc
{
public:
    static constexpr int kBankSize = 30;
    using Bank = std::array<ProgramRecord, kBankSize>;

    enum class FileStatus {
        ok,
        cannotOpen,  // the file could not be opened or read
        cannotWrite, // the file could not be created or written
        badFormat,   // too short, too long, or not laid out as this kind of file
    };

    // The parameter file body: the working set's archive form. Loading takes the whole set
    // only when every record was read and the crossover sections are where they belong.
    bool Serialize(CArchive& ar);
    // The program-bank file body: records 0 to 29 through the scratch record. Loading takes
    // the bank only when all 30 records were read.
    bool SerializeBank(CArchive& ar);
    // The password file body: one string. Storing writes `text`; loading reads one string.
    // Returns the string written or read (on a failed read: `text`; the archive says why).
    static std::string SerializeText(CArchive& ar, const std::string& text);

    // Files by path. A parameter or bank file with bytes after its last record is not of
    // this format.
    FileStatus LoadParameterFile(const std::string& path);
    FileStatus SaveParameterFile(const std::string& path);
    // Saves the working set under `programName` (a parameter file carries its own title as
    // the program name); the working set keeps its name.
    FileStatus SaveParameterFile(const std::string& path, const std::string& programName);
    FileStatus LoadBankFile(const std::string& path);
    FileStatus SaveBankFile(const std::string& path);
    // The password file: the first string of the file is the text.
    static FileStatus LoadTextFile(const std::string& path, std::string& text);
    static FileStatus SaveTextFile(const std::string& path, const std::string& text);
    // What the last failed save of this document said ("Cannot write /x/a.dat48: No space left
    // on device"); empty after a save that succeeded. A failed save leaves the old file as it was.
    const std::string& WriteFailure() const { return m_strWriteFailure; }

    CAudio_Data& Data() { return m_data; }
    const CAudio_Data& Data() const { return m_data; }
    Bank& ProgramBank() { return m_bank; }
    const Bank& ProgramBank() const { return m_bank; }
    const ProgramRecord& Scratch() const { return m_scratch; }
    // Set by the panel ("Device－..."), emptied for the start page.
    void SetTitle(const std::string& title) { m_strTitle = title; }
    const std::string& Title() const { return m_strTitle; }

private:
    static bool SerializeRecord(CArchive& ar, ProgramRecord& record);
    // Loads with all-or-nothing; `wholeArchive`: bytes left after the last record fail too.
    bool LoadData(CArchive& ar, bool wholeArchive);
    bool LoadBank(CArchive& ar, bool wholeArchive);
    FileStatus Write(const std::string& path, const CArchive& ar);

    CAudio_Data m_data;
    // Where a parameter file is read first, to check it before the working set takes it.
    std::unique_ptr<CAudio_Data> m_checkSet;
    Bank m_bank{};
    ProgramRecord m_scratch;
    std::string m_strTitle;
    std::string m_strWriteFailure;
};
