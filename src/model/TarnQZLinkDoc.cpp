#include "model/TarnQZLinkDoc.h"

#include "model/Archive.h"
#include "model/SafeFile.h"

#include <memory>

namespace {

void IoBand(CArchive& ar, PackedBand& band)
{
    ar.Io(band.m_nGain);
    ar.Io(band.m_nFreq);
    ar.Io(band.m_nBandwidth);
    ar.Io(band.m_nSlope);
    ar.Io(band.m_nType);
}

void IoInput(CArchive& ar, PackedInChannel& in)
{
    for (auto& band : in.m_bands)
        IoBand(ar, band);
    ar.Io(in.m_bOn);
    ar.Io(in.m_bPolarity);
    ar.Io(in.m_nDelay);
    ar.Io(in.m_nGain);
    ar.Io(in.m_nEcho);
    ar.Io(in.m_nEchoValue);
    ar.Io(in.m_strName);
}

void IoOutput(CArchive& ar, PackedOutChannel& out)
{
    for (auto& band : out.m_bands)
        IoBand(ar, band);
    ar.Io(out.m_bOn);
    ar.Io(out.m_bPolarity);
    ar.Io(out.m_nDelay);
    // The bank keeps every output gain twice; a load takes both copies into the same field.
    ar.Io(out.m_nGain);
    ar.Io(out.m_nGain);
    ar.Io(out.m_nSources);
    ar.Io(out.m_nReserved);
    ar.Io(out.m_nHighPassFreq);
    ar.Io(out.m_nHighPassFamily);
    ar.Io(out.m_nHighPassSlope);
    ar.Io(out.m_nLowPassFreq);
    ar.Io(out.m_nLowPassFamily);
    ar.Io(out.m_nLowPassSlope);
    ar.Io(out.m_nLimThreshold);
    ar.Io(out.m_nLimAttack);
    ar.Io(out.m_nLimRelease);
    ar.Io(out.m_strName);
}

// Code downstream relies on every output ending in its high-pass and low-pass section.
bool CrossoversInPlace(const CAudio_Data& data)
{
    for (const auto& output : data.Outputs()) {
        const CEQ& eq = output.Eq();
        if (eq.Section(eq.Count() - 2).Type() != CFilter::highPass ||
            eq.Section(eq.Count() - 1).Type() != CFilter::lowPass) {
            return false;
        }
    }
    return true;
}

// The largest file of each kind this program reads, with room to spare: a parameter file is a
// few KiB, a bank file a few tens of KiB, a password file a few bytes.
constexpr size_t kMaxParameterFileBytes = 64 * 1024;
constexpr size_t kMaxBankFileBytes = 512 * 1024;
constexpr size_t kMaxTextFileBytes = 64 * 1024;

CTarnQZLinkDoc::FileStatus ReadFile(const std::string& path, std::vector<uint8_t>& bytes,
                                    size_t maxBytes)
{
    switch (ReadFileBytes(path, bytes, maxBytes)) {
    case ReadResult::ok:
        return CTarnQZLinkDoc::FileStatus::ok;
    case ReadResult::tooLong:
        return CTarnQZLinkDoc::FileStatus::badFormat;
    case ReadResult::cannotOpen:
        break;
    }
    return CTarnQZLinkDoc::FileStatus::cannotOpen;
}

CTarnQZLinkDoc::FileStatus WriteFile(const std::string& path, const CArchive& ar,
                                     std::string* failure = nullptr)
{
    const FileWriteStatus status = WriteFileAtomically(path, ar.Bytes().data(), ar.Bytes().size());
    if (failure) *failure = DescribeWriteFailure(path, status);
    return status.ok ? CTarnQZLinkDoc::FileStatus::ok : CTarnQZLinkDoc::FileStatus::cannotWrite;
}

} // namespace

CTarnQZLinkDoc::FileStatus CTarnQZLinkDoc::Write(const std::string& path, const CArchive& ar)
{
    return WriteFile(path, ar, &m_strWriteFailure);
}

bool CTarnQZLinkDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) return m_data.Serialize(ar);
    return LoadData(ar, false);
}

bool CTarnQZLinkDoc::LoadData(CArchive& ar, bool wholeArchive)
{
    // A first pass reads the file into a spare set without computing curves, so that a file
    // that fails leaves the working set exactly as it was. Only a file that passes is read
    // again, into the working set itself: the same bytes read the same way, so that pass
    // succeeds too, and it computes each section's curve once. The settings outside the file
    // stay as they are; editors and the graph that hold a record or a section keep holding it.
    if (!m_checkSet) m_checkSet = std::make_unique<CAudio_Data>();
    CArchive check = ar;
    check.SetCheckOnly();
    if (!m_checkSet->Serialize(check) || (wholeArchive && !check.AtEnd()) ||
        !CrossoversInPlace(*m_checkSet)) {
        if (!check.Ok()) ar.Fail();
        return false;
    }
    return m_data.Serialize(ar);
}

bool CTarnQZLinkDoc::SerializeRecord(CArchive& ar, ProgramRecord& record)
{
    PackedProgram& program = record.m_program;
    ar.Io(program.m_strName);
    for (auto& in : program.m_inputs)
        IoInput(ar, in);
    for (auto& out : program.m_outputs)
        IoOutput(ar, out);
    return ar.Ok();
}

bool CTarnQZLinkDoc::SerializeBank(CArchive& ar)
{
    if (ar.IsStoring()) {
        for (const auto& record : m_bank) {
            m_scratch = record;
            SerializeRecord(ar, m_scratch);
        }
        return ar.Ok();
    }
    return LoadBank(ar, false);
}

bool CTarnQZLinkDoc::LoadBank(CArchive& ar, bool wholeArchive)
{
    // Every record is replaced whole by the scratch record, so the new bank starts empty
    // rather than as a copy of the old one.
    auto loaded = std::make_unique<Bank>();
    ProgramRecord scratch = m_scratch;
    for (auto& record : *loaded) {
        if (!SerializeRecord(ar, scratch)) return false;
        record = scratch;
    }
    if (wholeArchive && !ar.AtEnd()) return false;
    m_bank = std::move(*loaded);
    m_scratch = std::move(scratch);
    return true;
}

std::string CTarnQZLinkDoc::SerializeText(CArchive& ar, const std::string& text)
{
    std::string value = text;
    ar.Io(value);
    return ar.Ok() ? value : text;
}

CTarnQZLinkDoc::FileStatus CTarnQZLinkDoc::LoadParameterFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (const auto status = ReadFile(path, bytes, kMaxParameterFileBytes); status != FileStatus::ok)
        return status;
    CArchive ar(std::move(bytes));
    return LoadData(ar, true) ? FileStatus::ok : FileStatus::badFormat;
}

CTarnQZLinkDoc::FileStatus CTarnQZLinkDoc::SaveParameterFile(const std::string& path)
{
    CArchive ar;
    Serialize(ar);
    return Write(path, ar);
}

CTarnQZLinkDoc::FileStatus CTarnQZLinkDoc::SaveParameterFile(const std::string& path,
                                                             const std::string& programName)
{
    const std::string ownName = m_data.Name();
    m_data.SetName(programName);
    const FileStatus status = SaveParameterFile(path);
    m_data.SetName(ownName);
    return status;
}

CTarnQZLinkDoc::FileStatus CTarnQZLinkDoc::LoadBankFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (const auto status = ReadFile(path, bytes, kMaxBankFileBytes); status != FileStatus::ok)
        return status;
    CArchive ar(std::move(bytes));
    return LoadBank(ar, true) ? FileStatus::ok : FileStatus::badFormat;
}

CTarnQZLinkDoc::FileStatus CTarnQZLinkDoc::SaveBankFile(const std::string& path)
{
    CArchive ar;
    SerializeBank(ar);
    return Write(path, ar);
}

CTarnQZLinkDoc::FileStatus CTarnQZLinkDoc::LoadTextFile(const std::string& path, std::string& text)
{
    std::vector<uint8_t> bytes;
    if (const auto status = ReadFile(path, bytes, kMaxTextFileBytes); status != FileStatus::ok)
        return status;
    CArchive ar(std::move(bytes));
    const std::string read = SerializeText(ar, text);
    if (!ar.Ok()) return FileStatus::badFormat;
    text = read;
    return FileStatus::ok;
}

CTarnQZLinkDoc::FileStatus CTarnQZLinkDoc::SaveTextFile(const std::string& path,
                                                        const std::string& text)
{
    CArchive ar;
    SerializeText(ar, text);
    return WriteFile(path, ar);
}
