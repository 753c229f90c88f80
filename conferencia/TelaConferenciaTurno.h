#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "conferencia/ConferenciaTurno.h"
#include "conferencia/TextosConferencia.h"
#include "screens/FormBasico.h"
#include "screens/HabilitaAoSair.h"

class QChartView;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class TAbaLivroEncerrantes;
class TDataSet;

// "Conferência do Turno". First tab: per nozzle, what the totalizer moved in
// the shift against the litres stored in MvAbast, red where a gap goes
// beyond the concentrator's rounding, with its cause; it opens on the open
// shift, the list holds the recent ones. Second tab: the book of readings
// over a period. Both export CSV and PDF. It writes nothing to the database.
class TFConferenciaTurno final : public TFrmBasico {
    Q_OBJECT
  public:
    // Creating the screen lists the shifts; the reconciliation runs once it
    // shows, so its progress can be seen.
    explicit TFConferenciaTurno(TAmbienteTela ambiente, QWidget* pai = nullptr);
    ~TFConferenciaTurno() override;
    Q_DISABLE_COPY_MOVE(TFConferenciaTurno)

    // The shift's grid columns (TColunaTurno::Bico, TColunaTurno::Final, ...).
    static constexpr int ColunasGrid = TColunaTurno::Quantas;

    QTabWidget* Abas = nullptr;
    QLabel* LbTurno = nullptr;
    QComboBox* CbTurno = nullptr;
    QLabel* LbPeriodo = nullptr;
    QTableWidget* GridConferencia = nullptr;
    QChartView* GraficoConferencia = nullptr;
    TAbaLivroEncerrantes* AbaLivro = nullptr;

    QPushButton* BtLerEncerrantes = nullptr;
    QPushButton* BtCsv = nullptr;
    QPushButton* BtPdf = nullptr;
    QPushButton* BtFechar = nullptr;
    // A long period's book and its PDF: how far, and the way to stop.
    QProgressBar* BarraProgresso = nullptr;
    QPushButton* BtCancelar = nullptr;
    QStatusBar* StRodape = nullptr;
    QLabel* PainelRodape = nullptr;
    TDataSet* MvTurno = nullptr;

    void CbTurnoChange();
    void BtLerEncerrantesClick();
    void BtCsvClick();
    void BtPdfClick();
    void BtFecharClick();
    void BtAbrirLivroClick();
    // The presets: the day, the seven days or the month of "Até", opened.
    void BtDiaClick();
    void BtSemanaClick();
    void BtMesClick();

    // A reconciliation is on the screen.
    bool Conferida() const { return m_conferida; }
    const TConferenciaTurno& Conferencia() const { return *m_conferencia; }
    const std::vector<TTurnoConferencia>& Turnos() const { return m_turnos; }
    bool NoLivro() const;
    // Grid rows from 0; the last one of the shift's is the total.
    QString Celula(int linha, int coluna) const;
    bool LinhaVermelha(int linha) const;
    // Not checked: an end that is no point, or rounding that adds up.
    bool LinhaAmarela(int linha) const;

  protected:
    void showEvent(QShowEvent* evento) override;

  private:
    void MontaTela();
    QWidget* MontaAbaTurno();
    void LigaAbaLivro();
    void FormCreate();
    void PreencheTurnos();
    void Confere();
    void Mostra();
    // One of the period tab's ways to open the book, as a button's action.
    void AbreLivro(bool (TAbaLivroEncerrantes::*abre)(const QDateTime&));
    // Shows how far a long job is and lets events run; false once it was
    // cancelled or the screen is gone.
    bool Andamento(int feitos, int total);
    void EscondeAndamento();
    void HabilitaControles(bool habilitados);
    // The controls off until the returned guard goes.
    THabilitaAoSair DesabilitaAteOFim();
    // Shows the progress text and lets events run; false once the screen
    // is gone.
    bool MostraRodape(const QString& texto);
    // The export folder, "Conferencias" in the user's documents by default.
    QString PastaExportacao() const;
    void Exporta(const QString& nome, const QByteArray& conteudo);

    std::unique_ptr<TConferenciaTurno> m_conferencia;
    std::vector<TTurnoConferencia> m_turnos;
    bool m_conferida = false;
    bool m_primeiraExibicao = true;
    bool m_cancelado = false;
    QString m_resumo;
};
