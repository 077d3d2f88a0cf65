// Writes the seed corpora of the fuzz targets into DIR/<target>/: real answer frames of every
// kind, and the files the program saves.
#include "link/Frame.h"
#include "model/TarnQZLinkDoc.h"
#include "sim/ChannelPayload.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Replaces the file's content with exactly these bytes, written in binary mode so that no byte is
// translated.
void Write(const std::filesystem::path& file, const Bytes& bytes)
{
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // Each fuzz target gets its own directory; one that already exists is left as it is, so a
    // second run writes over the same seed files.
    for (const char* target : {"receive_fuzz", "answer_fuzz", "parameter_file_fuzz",
                               "bank_file_fuzz", "password_file_fuzz"})
        std::filesystem::create_directories(dir / target);

    // A header and a payload that are framed for the receive target and also written unframed for
    // the answer target.
    struct Answer
    {
        FrameHeader header;
        Bytes payload;
    };
    PackedOutChannel output;
    output.m_strName = "Sub";
    // Acknowledgements of two types, system data, and input and output channel data; the one
    // output channel is encoded under two different headers.
    const std::vector<Answer> answers = {
        {{kTypeAck, 1, 0, kKindOutput, 2, 6}, {}},
        {{kTypeAckAlt, 1, 5, kKindSystem, 0, 0}, {}},
        {{kTypeData, 1, 0, kKindSystem, 3, 0}, {3, 5, 8, 16, 20, 24, 0, 1, 2, 3, 4, 5}},
        {{kTypeData, 1, 0, kKindSystem, 21, 0}, TextField("QZ_P2400_V1.0", 13, ' ')},
        {{kTypeData, 1, 0, kKindSystem, 4, 0}, {20}},
        {{kTypeData, 1, 7, kKindSystem, 0, 0}, TextField("Program 07", 14, ' ')},
        {{kTypeData, 1, 0, kKindSystem, 20, 0}, {1, 71}},
        {{kTypeData, 1, 0, kKindSystem, 17, 0}, TextField("VRK", 27 * 4, ' ')},
        {{kTypeData, 1, 0, kKindInput, 1, 0}, EncodeInputData(PackedInChannel{})},
        {{kTypeData, 1, 0, kKindOutput, 3, 0}, EncodeOutputData(output)},
        {{kTypeData, 1, 12, kKindOutput, 3, 119}, EncodeOutputData(output)},
    };
    Bytes line;
    for (size_t i = 0; i < answers.size(); ++i) {
        const Answer& a = answers[i];
        const auto message = BuildFrame(a.header, a.payload);
        const auto frame = message->Frame();
        // Laid out as the answer target reads its input: byte 0 picks the output count (i % 4
        // cycles through all four choices), bytes 1 to 6 are the header in field order, and the
        // rest is the payload, which that target frames itself.
        Bytes answer = {uint8_t(i % 4), a.header.type, a.header.address, a.header.program,
                        a.header.kind,  a.header.item, a.header.code};
        answer.insert(answer.end(), a.payload.begin(), a.payload.end());
        Write(dir / "answer_fuzz" / ("frame" + std::to_string(i)), answer);
        // One read with the whole frame behind its 0xFF, then the same in two reads.
        Bytes whole = {uint8_t(frame.size())};
        whole.push_back(0xFF);
        whole.insert(whole.end(), frame.begin(), frame.end());
        Write(dir / "receive_fuzz" / ("frame" + std::to_string(i)), whole);
        const size_t half = frame.size() / 2;
        Bytes split = {uint8_t(half)};
        split.push_back(0xFF);
        split.insert(split.end(), frame.begin(), frame.begin() + long(half));
        split.push_back(uint8_t(frame.size() - half - 1));
        split.insert(split.end(), frame.begin() + long(half), frame.end());
        Write(dir / "receive_fuzz" / ("split" + std::to_string(i)), split);
        // All the whole reads one after another, so one input carries every frame in sequence.
        line.insert(line.end(), whole.begin(), whole.end());
    }
    Write(dir / "receive_fuzz" / "all", line);

    // A document with one output gain and one input delay set, and each program named P followed
    // by its 1-based number.
    CTarnQZLinkDoc doc;
    doc.Data().Output(1).SetGain(300);
    doc.Data().Input(0).SetDelay(12);
    for (int p = 0; p < CTarnQZLinkDoc::kBankSize; ++p)
        doc.ProgramBank()[size_t(p)].m_program.m_strName = "P" + std::to_string(p + 1);
    const auto saved = [&](const std::string& name, auto save) {
        const std::filesystem::path file = dir / name;
        return save(file.string()) == CTarnQZLinkDoc::FileStatus::ok;
    };
    // The &= does not stop at a failed save, so all three files are attempted and any failure
    // gives exit status 1.
    bool ok = true;
    ok &= saved("parameter_file_fuzz/show.dia48",
                [&](const std::string& f) { return doc.SaveParameterFile(f, "Show"); });
    ok &= saved("bank_file_fuzz/bank.dat48",
                [&](const std::string& f) { return doc.SaveBankFile(f); });
    ok &= saved("password_file_fuzz/sn.dia",
                [&](const std::string& f) { return CTarnQZLinkDoc::SaveTextFile(f, "8"); });
    return ok ? 0 : 1;
}
