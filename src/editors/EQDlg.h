#pragma once
#include "editors/EditorPage.h"

class CFilter;
class CNumEdit;
class CNumSpin;
class QCheckBox;
class QComboBox;
class QLabel;

// The equaliser page: the six bands of one channel (the request's), each with its type, frequency,
// bandwidth (in octaves and as Q, on the same step), gain, shelf slope and on/bypass box. Every
// change goes to the band's section and to the same band of the channel's group.
class CEQDlg : public CEditorPage
{
    Q_OBJECT
public:
    static constexpr int IDD = 146;
    static constexpr int kBands = 6;
    // Control numbers of band 0; band i adds i.
    static constexpr int IDC_TYPE = 1210;
    static constexpr int IDC_FREQ = 1220;
    static constexpr int IDC_FREQ_SPIN = 1230;
    static constexpr int IDC_BW = 1240;
    static constexpr int IDC_BW_SPIN = 1250;
    static constexpr int IDC_Q = 1260;
    static constexpr int IDC_Q_SPIN = 1270;
    static constexpr int IDC_SLOPE = 1280;
    static constexpr int IDC_GAIN = 1290;
    static constexpr int IDC_GAIN_SPIN = 1300;
    static constexpr int IDC_ON = 1310;
    static constexpr int IDC_BW_LABEL = 1320;

    // What a band edit gives the other members of the channel's group.
    enum class GroupKind {
        freq = 0,
        gain = 1,
        bandwidth = 2,
        onBox = 3,
        q = 4,
        type = 5,
        slope = 6
    };

    CEQDlg(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
           QWidget* parent = nullptr);

    // Every band of the request's channel; the graph selects that channel.
    void Load() override;
    // The band was dragged on the graph: its controls from the section, changed values to the
    // group.
    void OnSectionDragged(int band) override;

    int Channel() const;

private:
    struct BandControls
    {
        QComboBox* type = nullptr;
        CNumEdit* freq = nullptr;
        CNumSpin* freqSpin = nullptr;
        CNumEdit* bandwidth = nullptr;
        CNumSpin* bandwidthSpin = nullptr;
        CNumEdit* q = nullptr;
        CNumSpin* qSpin = nullptr;
        QComboBox* slope = nullptr;
        CNumEdit* gain = nullptr;
        CNumSpin* gainSpin = nullptr;
        QCheckBox* on = nullptr;
        QLabel* bandwidthLabel = nullptr;
    };

    void FindControls(int band);
    void ConnectControls(int band);
    CFilter& Section(int band) const;

    void OnType(int band);
    void OnFreq(int band);
    void OnBandwidth(int band);
    void OnQ(int band);
    void OnGain(int band);
    void OnSlope(int band);
    void OnOnBox(int band);

    // A shelf shows the slope combo over the bandwidth edit, greys Q and reads "dB"; a peaking
    // band the reverse, reading "Oct".
    void ShowShapeControls(int band, bool shelf);
    void ShowOnBox(int band, bool bypassed, const QString& bypassText);
    void ApplyToGroup(int band, GroupKind kind);

    BandControls m_bands[kBands];
};
