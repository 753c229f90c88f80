#pragma once

#include <QDate>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QChartView;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class TConexao;
class TLivroPeriodo;
class TModeloLivro;

// The reconciliation screen's second tab: the book of readings over a
// period. The screen runs its buttons (one action at a time, the controls
// off meanwhile) and shows its progress; the tab opens the book and fills
// its grid and chart.
class TAbaLivroEncerrantes final : public QWidget {
    Q_OBJECT
  public:
    TAbaLivroEncerrantes(TConexao& conexao, QString diretorioPrograma, QWidget* pai = nullptr);
    ~TAbaLivroEncerrantes() override;
    Q_DISABLE_COPY_MOVE(TAbaLivroEncerrantes)

    QDateEdit* DtDe = nullptr;
    QDateEdit* DtAte = nullptr;
    QPushButton* BtDia = nullptr;
    QPushButton* BtSemana = nullptr;
    QPushButton* BtMes = nullptr;
    QPushButton* BtAbrirLivro = nullptr;
    QLabel* LbLivro = nullptr;
    QTableView* GridLivro = nullptr;
    QChartView* GraficoLivro = nullptr;

    // Told before each step of the reading that may take long.
    void DefineProgresso(std::function<void(const QString&)> progresso);
    void HabilitaControles(bool habilitados);

    // The period the buttons choose: the dates, "Dia", "Semana" and "Mês"
    // (the day, the seven days or the month of "Até").
    // False where the progress stopped it: the book shown stays.
    bool AbreDatas(const QDateTime& agora);
    bool AbreDia(const QDateTime& agora);
    bool AbreSemana(const QDateTime& agora);
    bool AbreMes(const QDateTime& agora);
    // Told before each part of a long period (done, of how many); false stops.
    void DefineAndamento(std::function<bool(int, int)> andamento);

    bool LivroAberto() const { return m_livroAberto; }
    const TLivroPeriodo& Livro() const { return *m_livro; }
    // What the status bar says of the open book.
    QString Resumo() const;
    QString CelulaLivro(int linha, int coluna) const;
    bool LinhaAmarela(int linha) const;

  private:
    bool Abre(const QDate& de, const QDate& ate, const QDateTime& agora);
    void Mostra();

    std::unique_ptr<TLivroPeriodo> m_livro;
    TModeloLivro* m_modelo = nullptr;
    bool m_livroAberto = false;
    QString m_resumo;
};
