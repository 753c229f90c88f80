#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "screens/ConferenciaTurno.h"
#include "screens/FormBasico.h"
#include "screens/HabilitaAoSair.h"

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidget;
class TDataSet;

// "Conferência do Turno": per nozzle, what the totalizer moved in the shift
// against the litres stored in MvAbast, the difference in litres and money,
// red where it goes beyond the fuelings' rounding with its likely cause, a
// bar chart of both, and the table as CSV or a one-page PDF. It opens on the
// open shift; the list holds the recent ones. It writes nothing to the
// database.
class TFConferenciaTurno final : public TFrmBasico {
    Q_OBJECT
  public:
    // Creating the screen lists the shifts; the reconciliation runs once it
    // shows, so its progress can be seen.
    explicit TFConferenciaTurno(TAmbienteTela ambiente, QWidget* pai = nullptr);
    ~TFConferenciaTurno() override;
    Q_DISABLE_COPY_MOVE(TFConferenciaTurno)

    enum Coluna {
        ColBico,
        ColDescricao,
        ColInicial,
        ColFinal,
        ColLitrosEncerrante,
        ColLitrosGravados,
        ColDiferenca,
        ColValor,
        ColAbastecimentos,
        ColCausa
    };
    static constexpr int ColunasGrid = 10;

    QLabel* LbTurno = nullptr;
    QComboBox* CbTurno = nullptr;
    QLabel* LbPeriodo = nullptr;
    QTableWidget* GridConferencia = nullptr;
    QChartView* GraficoConferencia = nullptr;
    QPushButton* BtLerEncerrantes = nullptr;
    QPushButton* BtCsv = nullptr;
    QPushButton* BtPdf = nullptr;
    QPushButton* BtFechar = nullptr;
    QStatusBar* StRodape = nullptr;
    QLabel* PainelRodape = nullptr;
    TDataSet* MvTurno = nullptr;

    void CbTurnoChange();
    void BtLerEncerrantesClick();
    void BtCsvClick();
    void BtPdfClick();
    void BtFecharClick();

    // A reconciliation is on the screen.
    bool Conferida() const { return m_conferida; }
    const TConferenciaTurno& Conferencia() const { return *m_conferencia; }
    const std::vector<TTurnoConferencia>& Turnos() const { return m_turnos; }
    // Grid rows from 0; the last one is the total.
    QString Celula(int linha, int coluna) const;
    bool LinhaVermelha(int linha) const;

  protected:
    void FormClose() override;
    void showEvent(QShowEvent* evento) override;

  private:
    void MontaTela();
    void FormCreate();
    void PreencheTurnos();
    void Confere();
    void Mostra();
    void MostraGrafico();
    void HabilitaControles(bool habilitados);
    // The controls off until the returned guard goes.
    THabilitaAoSair DesabilitaAteOFim();
    // Shows the progress text and lets events run; false once the screen
    // is gone.
    bool MostraRodape(const QString& texto);
    // The export's file: the shift, its day and the moment of the export,
    // in the export folder, which is made when missing.
    QString CaminhoExportacao(const QString& extensao) const;
    static void GravaArquivo(const QString& caminho, const QByteArray& conteudo);
    void GravaPdf(const QString& caminho);

    std::unique_ptr<TConferenciaTurno> m_conferencia;
    std::vector<TTurnoConferencia> m_turnos;
    bool m_conferida = false;
    bool m_primeiraExibicao = true;
    QString m_resumo;
};

// The one reconciliation screen open; empty while there is none.
extern QPointer<TFConferenciaTurno> FConferenciaTurno;
