// Every fault a station meets, at once and for as long as asked. The
// program's own pieces as main() wires them (real message boxes, the
// capture with its journal, status publishing), over a private Firebird
// server and a small disk of their own, while the simulated station hands
// over fuelings in bursts and quiet spells (now and then one with a bad
// nozzle code, an unknown nozzle or no volume) and, at random moments:
//   - the server is killed and started again, or frozen (SIGSTOP) 5-20 s;
//   - the program's folder fills up and is freed;
//   - the line answers late, a pump refuses new prices;
//   - a row of ParaPosto or Bombas is held by another transaction 1-10 s;
//   - an operator at random works every screen.
// Every five minutes (less in a short run) a quiet window: no fault, no
// operator, and a fueling handed over in it must be stored within 10 s.
// At the end every record handed over is exactly one of: stored once, kept
// with its reason, or discarded and counted.
//
// COMUNICADOR_DURACAO=<seconds> sets each seed's run (60 by default);
// COMUNICADOR_SEMENTE_CAOS=<n> runs one more seed (odd: the form with the
// tag). A failing run prints its seed and its log of injections.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "ProgramaEmTeste.h"
#include "ServidorProprio.h"
#include "Tmpfs.h"
#include "app/MonitorEstacao.h"
#include "base/Utilitarios.h"
#include "capture/RegistrosRetidos.h"
#include "capture/registros/BytesRegistro.h"
#include "data/Transacao.h"

namespace {

// The kinds of fault the run injects; at most one of each kind is active at a time, keyed in
// m_fimFalha.
enum class TFalha {
    ServidorMorto,
    ServidorParado,
    DiscoCheio,
    LinhaLenta,
    BombaRecusa,
    LinhaPresa
};
// Lets Tique draw a start for each kind, and lets Resumo report every kind, in one fixed order.
constexpr std::array kFalhas = {TFalha::ServidorMorto, TFalha::ServidorParado, TFalha::DiscoCheio,
                                TFalha::LinhaLenta,    TFalha::BombaRecusa,    TFalha::LinhaPresa};

const char* NomeFalha(TFalha f) {
    switch (f) {
        case TFalha::ServidorMorto:
            return "servidor morto";
        case TFalha::ServidorParado:
            return "servidor parado (SIGSTOP)";
        case TFalha::DiscoCheio:
            return "disco cheio";
        case TFalha::LinhaLenta:
            return "linha lenta";
        case TFalha::BombaRecusa:
            return "bomba recusa preço";
        case TFalha::LinhaPresa:
            return "linha presa por outra transação";
    }
    return "?";
}

// A fueling as the simulator handed it over.
struct TEntregue {
    QByteArray Bytes;
    // For example, a nozzle code of hex 44 is parsed as 68 and becomes 068, which matches how
    // nozzles are named in the simulator calls. A code that is empty or not hexadecimal, such as
    // G1, is kept as it came.
    QString Codigo;  // three decimal digits, or the raw text when not hexadecimal
    int Registro = 0;
    // Comparing thousandths as integers keeps the match against stored rows free of floating-point
    // noise.
    qint64 Encerrante = 0;  // thousandths
    // Marks a fueling the program is expected to discard rather than store or keep.
    bool SemVolume = false;
};

// Rounds to the nearest thousandth, so 10250.5 litres becomes 10250500.
qint64 Milesimos(double litros) {
    return qRound64(litros * 1000.0);
}

// Bytes whose length fits no known record form give an entry with an empty code and record 0. Such
// an entry can only be accounted for as kept, through its raw bytes.
TEntregue Decodifica(const QByteArray& bytes) {
    TEntregue e;
    e.Bytes = bytes;
    const auto forma = FormaPeloTamanho(bytes);
    if (!forma)
        return e;
    ComRegistro(bytes, *forma, [&e](const auto& r) {
        const QString hex = QString::fromStdString(r.CodBico());
        bool ok = false;
        const int n = hex.toInt(&ok, 16);
        e.Codigo =
            ok && !hex.isEmpty() ? QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) : hex;
        e.Registro = r.Registro();
        e.Encerrante = Milesimos(r.Encerrante());
        // Volume or unit price rounding to zero at two decimals counts as no volume, so the 0.004
        // litres sent by Abastecimentos rounds to 0.00 and is flagged.
        e.SemVolume = Arredonda(r.TotalLitros(), 2) == 0 || Arredonda(r.PU(), 2) == 0;
    });
    return e;
}

class TCaos {
  public:
    TCaos(TProgramaEmTeste& programa, TServidorProprio& servidor, TTmpfs& disco, quint32 semente,
          qint64 duracaoMs, bool fid)
        : m_p(programa),
          m_servidor(servidor),
          m_disco(disco),
          m_aleatorio(semente),
          m_duracaoMs(duracaoMs),
          m_fid(fid),
          m_operador(programa, semente, 1 << 30) {
        // Quiet windows every five minutes, 45 s long; shorter in a short run.
        m_periodoMs = std::min<qint64>(300000, std::max<qint64>(30000, duracaoMs / 2));
        // With the default 60 s run, the period is 30 s (duration/2 clamped to 30–300 s) and the
        // window is 25 s (period/2 clamped to 25–45 s). Only 30–55 s is then quiet.
        m_janelaMs = std::min<qint64>(45000, std::max<qint64>(25000, m_periodoMs / 2));
        m_operador.DefineIntervalo(250);
        m_operador.DefineConfereNoCaminho(false);
    }

    // Runs until the end and the final drain; false when the program hung.
    bool Roda() {
        m_relogio.start();
        QTimer tique;
        QObject::connect(&tique, &QTimer::timeout, [this] { Tique(); });
        tique.start(200);
        // The operator runs until the end; then what is left drains.
        const qint64 limite = m_duracaoMs + 240000;
        m_operador.Roda(int(limite));
        (void)QTest::qWaitFor([this] { return m_drenado; }, 240000);
        tique.stop();
        return m_fim && m_drenado;
    }

    // Must run only after Roda has returned true. It gathers the operator's failures, then the
    // encerrante check, then the per-record accounting.
    void Confere() {
        m_operador.ConfereFim();
        for (const QString& f : m_operador.Falhas)
            Falha(f);
        const QString encerrantes = m_p.ProblemaEncerrantes();
        if (!encerrantes.isEmpty())
            Falha(encerrantes);
        ConfereRegistros();
    }

    QString Resumo() const {
        QStringList falhas;
        for (TFalha f : kFalhas)
            falhas << QStringLiteral("%1: %2")
                          .arg(QString::fromUtf8(NomeFalha(f)))
                          .arg(m_injetadas.at(f));
        return QStringLiteral(
                   "entregues %1, gravados %2, retidos %3, descartados %4 (contados pelo programa "
                   "%5); falhas: %6; ações do operador %7; janelas quietas %8 (abastecimento "
                   "gravado em até %9 s)")
            .arg(m_entregues)
            .arg(m_gravados)
            .arg(m_retidos)
            .arg(m_descartados)
            .arg(m_descartadosPrograma)
            .arg(falhas.join(QStringLiteral(", ")))
            .arg(m_operador.Feitas())
            .arg(m_janelas)
            .arg(double(m_piorSondaMs) / 1000.0, 0, 'f', 1);
    }

    QStringList Falhas;
    QStringList Registro;  // every injection, with its moment

  private:
    qint64 Agora() const { return m_relogio.elapsed(); }
    int Sorteia(int de, int ate) {
        return std::uniform_int_distribution<int>(de, ate)(m_aleatorio);
    }

    // Each injection is timestamped in seconds since the run began. It goes into Registro, which a
    // failing test prints, and also to stderr when COMUNICADOR_VERBOSO is set.
    void Anota(const QString& texto) {
        const QString linha =
            QStringLiteral("%1 s: %2").arg(double(Agora()) / 1000.0, 7, 'f', 1).arg(texto);
        Registro << linha;
        if (qEnvironmentVariableIsSet("COMUNICADOR_VERBOSO"))
            std::fprintf(stderr, "%s\n", qPrintable(linha));
    }
    // Only the first 40 failures are kept; later ones are silently dropped so a cascading fault
    // cannot flood the report.
    void Falha(const QString& texto) {
        if (Falhas.size() < 40)
            Falhas
                << QStringLiteral("%1 s: %2").arg(double(Agora()) / 1000.0, 0, 'f', 1).arg(texto);
    }

    void Tique() {
        // After the end, ticks only drain; no fuelings or faults are started.
        if (m_fim) {
            Drena();
            return;
        }
        const qint64 t = Agora();
        if (t >= m_duracaoMs) {
            Anota(QStringLiteral("fim: sem falhas, operador encerrando, drenagem"));
            EncerraTodas();
            m_operador.Encerra();
            m_fim = true;
            m_fimMs = t;
            return;
        }
        // n is the index of the current period, and a window is its first m_janelaMs. Because n
        // must be at least 1, the first period is never quiet. For example, with a 30 s period and
        // 25 s window, t = 31 s is quiet and t = 56 s is not.
        const qint64 n = t / m_periodoMs;
        const bool quieta = n >= 1 && t - n * m_periodoMs < m_janelaMs;
        if (quieta) {
            Quieta(t - n * m_periodoMs);
            return;
        }
        // Leaving a window resumes the operator, which Quieta paused on entry.
        if (m_emJanela) {
            m_emJanela = false;
            m_operador.Pausa(false);
            Anota(QStringLiteral("fim da janela quieta"));
        }
        Abastecimentos(t);
        for (TFalha f : kFalhas) {
            if (m_fimFalha.count(f))
                continue;
            // About one start of each kind every half minute.
            if (Sorteia(0, 149) == 0)
                Inicia(f);
        }
        for (auto it = m_fimFalha.begin(); it != m_fimFalha.end();) {
            const TFalha f = it->first;
            // A fault leaves the map only when Encerra reports it undone; a server restart can
            // take several ticks.
            if (t >= it->second && Encerra(f))
                it = m_fimFalha.erase(it);
            else
                ++it;
        }
    }

    void Quieta(qint64 dentro) {
        // On entry the window pauses the operator, undoes every fault and forgets the previous
        // probe, so each window sends its own probe.
        if (!m_emJanela) {
            m_emJanela = true;
            ++m_janelas;
            m_operador.Pausa(true);
            EncerraTodas();
            m_sonda.reset();
            Anota(QStringLiteral("janela quieta"));
        }
        // Every fault undone; a fueling handed over once the program can be
        // back on the server (it tries again at most every 10 s).
        const qint64 entrega = std::max<qint64>(12000, m_janelaMs / 3);
        // The probe is sent once per window, and only if every fault has really ended, since
        // EncerraTodas can stop with a restart still pending.
        if (!m_sonda && dentro >= entrega && m_fimFalha.empty()) {
            const QByteArray saida =
                m_p.Sim.Simconc({QStringLiteral("abastece"), QStringLiteral("005"),
                                 QStringLiteral("7.77"), QStringLiteral("3.999")});
            // The simulator's output, trimmed, is taken as the probe's record number.
            m_sonda = TSonda{saida.trimmed().toInt(), Agora()};
            Anota(QStringLiteral("janela: abastecimento de prova, registro %1")
                      .arg(m_sonda->Registro));
        }
        if (m_sonda && !m_sonda->Gravado) {
            const QString n = ValorSql(
                m_p.Banco, QStringLiteral("SELECT COUNT(*) FROM MvAbast WHERE CodBico = '02' AND "
                                          "Id = %1 AND Litragem = 7.77")
                               .arg(m_sonda->Registro));
            const qint64 esperou = Agora() - m_sonda->Entregue;
            if (n == QStringLiteral("1")) {
                m_sonda->Gravado = true;
                m_piorSondaMs = std::max(m_piorSondaMs, esperou);
            } else if (esperou > 10000) {
                m_sonda->Gravado = true;
                Falha(QStringLiteral("abastecimento da janela quieta não gravado em 10 s (%1)")
                          .arg(n));
            }
        }
    }

    // Bursts and quiet spells; now and then a record the rules drop or keep.
    void Abastecimentos(qint64 t) {
        // The next fueling is due at m_proximoAbastecimentoMs.
        if (t < m_proximoAbastecimentoMs)
            return;
        // Each fueling has a 1 in 8 chance of switching between bursts, spaced 0.15–1.2 s, and
        // quiet spells, spaced 1.5–8 s.
        if (Sorteia(0, 7) == 0)
            m_rajada = !m_rajada;
        m_proximoAbastecimentoMs = t + (m_rajada ? Sorteia(150, 1200) : Sorteia(1500, 8000));
        static const char* const bicos[] = {"004", "005", "068"};
        static const char* const precos[] = {"5.899", "3.999", "6.199"};
        // One index picks both the nozzle and its price, so each nozzle always gets the same
        // price. The volume runs from 2.00 to 60.00 litres.
        const int b = Sorteia(0, 2);
        QStringList args{QStringLiteral("abastece"), QLatin1String(bicos[b]),
                         QString::number(Sorteia(200, 6000) / 100.0, 'f', 2),
                         QLatin1String(precos[b])};
        QString tipo = QStringLiteral("normal");
        // Cases 0 to 2 each have a 1 in 40 chance, so about 3 in 40 fuelings are abnormal.
        switch (Sorteia(0, 39)) {
            case 0:
                args << QStringLiteral("--codigo-bruto") << QStringLiteral("G1");
                tipo = QStringLiteral("código não hexadecimal");
                break;
            case 1:
                args[1] = QStringLiteral("010");  // wired to no nozzle
                tipo = QStringLiteral("bico desconhecido");
                break;
            case 2:
                args[2] = QStringLiteral("0.004");
                tipo = QStringLiteral("sem volume");
                break;
            default:
                break;
        }
        if (m_fid)
            args << QStringLiteral("--tag")
                 << QStringLiteral("TAG%1").arg(Sorteia(0, 99999), 13, 10, QLatin1Char('0'));
        m_p.Sim.Simconc(args);
        if (tipo != QStringLiteral("normal"))
            Anota(QStringLiteral("abastecimento %1").arg(tipo));
    }

    void Inicia(TFalha f) {
        // A start that returns early records nothing, so the kind stays off and can be drawn again
        // on a later tick.
        qint64 ate = Agora();
        switch (f) {
            case TFalha::ServidorMorto:
                // The server is not killed while it is frozen or while a row is held; the held
                // row's connection depends on it.
                if (m_fimFalha.count(TFalha::ServidorParado) ||
                    m_fimFalha.count(TFalha::LinhaPresa))
                    return;
                m_servidor.Sinal(SIGKILL);
                ate += Sorteia(1000, 8000);
                break;
            case TFalha::ServidorParado:
                if (m_fimFalha.count(TFalha::ServidorMorto) ||
                    m_fimFalha.count(TFalha::LinhaPresa) || !m_servidor.Sinal(SIGSTOP))
                    return;
                ate += Sorteia(5000, 20000);
                break;
            case TFalha::DiscoCheio:
                // The disk is filled, leaving the given amount free (the test mounts it with 16 *
                // 1024 of space).
                m_disco.Enche(qint64{8} * 1024);
                ate += Sorteia(5000, 30000);
                break;
            case TFalha::LinhaLenta:
                m_p.Sim.Simconc({QStringLiteral("demora"), QString::number(Sorteia(100, 1500))});
                ate += Sorteia(5000, 20000);
                break;
            case TFalha::BombaRecusa:
                m_p.Sim.Simconc({QStringLiteral("preco-bomba"), QStringLiteral("005"),
                                 QStringLiteral("recusa")});
                ate += Sorteia(10000, 60000);
                break;
            case TFalha::LinhaPresa:
                // A held row, not a wait for a server that is away.
                if (m_fimFalha.count(TFalha::ServidorMorto) ||
                    m_fimFalha.count(TFalha::ServidorParado) || !Prende())
                    return;
                ate += Sorteia(1000, 10000);
                break;
        }
        // The count and end time are recorded only for a fault that really started.
        ++m_injetadas[f];
        m_fimFalha[f] = ate;
        Anota(QStringLiteral("início: %1 (até %2 s)")
                  .arg(QString::fromUtf8(NomeFalha(f)))
                  .arg(double(ate) / 1000.0, 0, 'f', 1));
    }

    // True once the fault is undone (a server start runs on its own).
    bool Encerra(TFalha f) {
        // Killing the server is undone in three stages across calls. The first call launches the
        // start command without waiting. Later calls return false while it runs. Once it has
        // finished, the exit code is checked. m_reiniciando tells "not launched yet" from
        // "finished".
        switch (f) {
            case TFalha::ServidorMorto:
                if (m_reinicio.state() == QProcess::NotRunning && !m_reiniciando) {
                    m_servidor.ExecutaSemEsperar(m_reinicio, QStringLiteral("start"));
                    m_reiniciando = true;
                    return false;
                }
                if (m_reinicio.state() != QProcess::NotRunning)
                    return false;
                m_reiniciando = false;
                // A failed start is reported with the command's output, but the fault still counts
                // as ended, so the run goes on.
                if (m_reinicio.exitCode() != 0)
                    Falha(QStringLiteral("o servidor não voltou: ") +
                          QString::fromLocal8Bit(m_reinicio.readAll()));
                break;
            case TFalha::ServidorParado:
                m_servidor.Sinal(SIGCONT);
                break;
            case TFalha::DiscoCheio:
                m_disco.Esvazia();
                break;
            case TFalha::LinhaLenta:
                m_p.Sim.Simconc({QStringLiteral("demora"), QStringLiteral("off")});
                break;
            case TFalha::BombaRecusa:
                m_p.Sim.Simconc(
                    {QStringLiteral("preco-bomba"), QStringLiteral("005"), QStringLiteral("off")});
                break;
            case TFalha::LinhaPresa:
                Solta();
                break;
        }
        Anota(QStringLiteral("fim: %1").arg(QString::fromUtf8(NomeFalha(f))));
        return true;
    }

    void EncerraTodas() {
        // Repeats for up to 600 rounds, waiting up to 100 ms on the restart between rounds, which
        // is about a minute at most. The waits only cover a pending restart; every other kind ends
        // in the first round.
        for (int volta = 0; !m_fimFalha.empty() && volta < 600; ++volta) {
            for (auto it = m_fimFalha.begin(); it != m_fimFalha.end();)
                it = Encerra(it->first) ? m_fimFalha.erase(it) : std::next(it);
            if (!m_fimFalha.empty())
                m_reinicio.waitForFinished(100);
        }
    }

    // Another program's transaction on a row the capture or the screens write.
    bool Prende() {
        // A separate connection whose open transaction makes a no-op update. This locks either the
        // ParaPosto rows or one Bombas nozzle, 01 to 03, until Solta rolls it back.
        m_presa = std::make_unique<TConexao>();
        try {
            ConfiguraConexaoTeste(*m_presa, m_p.Banco, SenhaServidorTeste());
            m_presa->Open();
            IniciaTransacao(*m_presa);
            TQuery q;
            q.SetConnection(m_presa.get());
            q.SetSQL(Sorteia(0, 1) == 0
                         ? QStringLiteral("UPDATE ParaPosto SET CorrigeLitragem = CorrigeLitragem")
                         : QStringLiteral("UPDATE Bombas SET Descricao = Descricao WHERE CodBico = "
                                          "'0%1'")
                               .arg(Sorteia(1, 3)));
            q.ExecSQL();
            return true;
        } catch (const std::exception&) {
            // Returning false means the fault is not recorded, and LinhaPresa can be drawn again
            // later.
            Solta();  // the server is out: nothing to hold
            return false;
        }
    }
    void Solta() {
        // Does nothing when no row is held, so it is safe to call from both Prende's failure path
        // and Encerra.
        if (!m_presa)
            return;
        try {
            DesfazTransacao(*m_presa);
            m_presa->Close();
        } catch (const std::exception&) {
            // A link the server dropped holds nothing any more.
        }
        // The connection is released whether or not the rollback succeeded.
        m_presa.reset();
    }

    // After the run: the station stores what is left, nothing else going on.
    void Drena() {
        if (m_drenado)
            return;
        // The drain gets 180 s from the end of the run, inside the 240 s Roda waits.
        if (Agora() - m_fimMs > 180000) {
            Falha(QStringLiteral("o que ficou não foi gravado em 180 s"));
            m_drenado = true;
            return;
        }
        // Twice in a row, a second apart.
        if (Agora() - m_ultimaDrenagemMs < 1000)
            return;
        m_ultimaDrenagemMs = Agora();
        // A single check that is not drained resets the count. The drain is done only after three
        // drained checks in a row, each at least a second apart.
        m_seguidas = m_p.Drenado() ? m_seguidas + 1 : 0;
        m_drenado = m_seguidas >= 3;
    }

    // Every record handed over is exactly one of stored, kept or discarded.
    void ConfereRegistros() {
        std::vector<TEntregue> entregues;
        // Only simulator delivery lines carrying bytes= are decoded, from the hexadecimal that
        // follows it.
        for (const QByteArray& linha : m_p.Sim.Entregas()) {
            const qsizetype i = linha.indexOf("bytes=");
            if (i >= 0)
                entregues.push_back(Decodifica(QByteArray::fromHex(linha.mid(i + 6))));
        }
        m_entregues = int(entregues.size());
        // Stored rows are keyed by nozzle, record number and encerrante in thousandths; kept
        // records are keyed by their raw bytes.
        std::map<std::tuple<QString, int, qint64>, int> linhas;
        m_p.ParaCadaGravado(
            [&](const QString& bico, int registro, double encerrante) {
                ++linhas[{bico, registro, Milesimos(encerrante)}];
            },
            SenhaServidorTeste());
        std::map<QByteArray, int> retidos;
        for (const TRegistroRetido& r :
             LeRegistrosRetidos(m_p.Programa() + QStringLiteral("AbastecimentosRetidos"))) {
            ++retidos[r.Bytes];
            // A kept record must always carry a reason.
            if (r.Motivo.trimmed().isEmpty())
                Falha(QStringLiteral("retido sem motivo: ") +
                      QString::fromLatin1(r.Linha.left(80)));
        }
        int estranhos = 0;
        for (const auto& [chave, n] : linhas)
            m_gravados += n;
        for (const TEntregue& e : entregues) {
            const auto g = linhas.find({e.Codigo, e.Registro, e.Encerrante});
            const int gravado = g == linhas.end() ? 0 : g->second;
            const int retido = retidos.count(e.Bytes) ? retidos[e.Bytes] : 0;
            const int descartado = e.SemVolume ? 1 : 0;
            m_retidos += retido;
            m_descartados += descartado;
            // Each delivery must be exactly one of stored, kept or discarded. A sum of 0 means it
            // was lost; a sum of 2 or more means it was counted twice.
            if (gravado + retido + descartado != 1)
                Falha(QStringLiteral("bico %1 registro %2: gravado %3, retido %4, descartado %5")
                          .arg(e.Codigo)
                          .arg(e.Registro)
                          .arg(gravado)
                          .arg(retido)
                          .arg(descartado));
            // Each delivery takes one matching row, so two deliveries with the same key need two
            // rows. A key can go negative when rows are fewer than deliveries.
            if (g != linhas.end())
                --g->second;
        }
        for (const auto& [chave, n] : linhas)
            estranhos += std::max(0, n);
        if (estranhos > 0)
            Falha(QStringLiteral("%1 linhas de MvAbast de abastecimentos não entregues")
                      .arg(estranhos));
        // The program's own discard metric must equal the number of deliveries marked without
        // volume.
        m_descartadosPrograma = int(m_p.Instancia->Comunicador().Monitor().Metricas().Descartados);
        if (m_descartadosPrograma != m_descartados)
            Falha(QStringLiteral("descartados: %1 entregues sem volume, o programa contou %2")
                      .arg(m_descartados)
                      .arg(m_descartadosPrograma));
    }

    // The probe sent in a quiet window: its record number, when it was handed over, and whether it
    // has been settled, stored or timed out.
    struct TSonda {
        int Registro = 0;
        qint64 Entregue = 0;
        bool Gravado = false;
    };

    TProgramaEmTeste& m_p;
    TServidorProprio& m_servidor;
    TTmpfs& m_disco;
    std::mt19937 m_aleatorio;
    qint64 m_duracaoMs;
    bool m_fid;
    TOperadorAleatorio m_operador;
    qint64 m_periodoMs = 0;
    qint64 m_janelaMs = 0;
    QElapsedTimer m_relogio;
    // An entry exists only while the fault is on; the value is the elapsed ms at which to undo it.
    std::map<TFalha, qint64> m_fimFalha;  // what is on, and until when
    std::map<TFalha, int> m_injetadas = {{TFalha::ServidorMorto, 0}, {TFalha::ServidorParado, 0},
                                         {TFalha::DiscoCheio, 0},    {TFalha::LinhaLenta, 0},
                                         {TFalha::BombaRecusa, 0},   {TFalha::LinhaPresa, 0}};
    // Runs the server start command after a kill; its state is polled tick by tick in Encerra.
    QProcess m_reinicio;
    bool m_reiniciando = false;
    std::unique_ptr<TConexao> m_presa;
    qint64 m_proximoAbastecimentoMs = 0;
    // The run begins in a burst, and the first fueling comes on the first tick.
    bool m_rajada = true;
    bool m_emJanela = false;
    int m_janelas = 0;
    std::optional<TSonda> m_sonda;
    qint64 m_piorSondaMs = 0;
    bool m_fim = false;
    qint64 m_fimMs = 0;
    bool m_drenado = false;
    qint64 m_ultimaDrenagemMs = 0;
    int m_seguidas = 0;
    int m_entregues = 0, m_gravados = 0, m_retidos = 0, m_descartados = 0;
    int m_descartadosPrograma = 0;
};

struct TSementeCaos {
    quint32 Semente;
};

// Makes gtest print the seed as a plain number in test output.
void PrintTo(const TSementeCaos& s, std::ostream* os) {
    *os << s.Semente;
}

// One seed of each record form; COMUNICADOR_SEMENTE_CAOS adds one.
std::vector<TSementeCaos> SementesCaos() {
    // One even and one odd seed: the odd one runs the record form with the tag. The extra seed is
    // added only when the variable parses as an unsigned number.
    std::vector<TSementeCaos> s = {{20261214u}, {20261215u}};
    bool ok = false;
    const uint extra = qEnvironmentVariable("COMUNICADOR_SEMENTE_CAOS").toUInt(&ok);
    if (ok)
        s.push_back({extra});
    return s;
}

class Caos : public ::testing::TestWithParam<TSementeCaos> {};

TEST_P(Caos, TodasAsFalhasJuntasNadaSePerdeNadaTrava) {
    const quint32 semente = GetParam().Semente;
    // Odd seeds switch the program and the simulator to the tagged form.
    const bool fid = semente % 2 == 1;
    // The run lasts at least 20 s, whatever COMUNICADOR_DURACAO says.
    const int duracao = std::max(20, qEnvironmentVariableIsSet("COMUNICADOR_DURACAO")
                                         ? qEnvironmentVariableIntValue("COMUNICADOR_DURACAO")
                                         : 60);
    std::printf(
        "semente %u (%s), %d s: COMUNICADOR_SEMENTE_CAOS=%u COMUNICADOR_DURACAO=%d repete\n",
        semente, fid ? "com etiqueta" : "padrão", duracao, semente, duracao);
    std::fflush(stdout);

    TServidorProprio servidor(COMUNICADOR_CAOS_PORTA);
    ASSERT_TRUE(servidor.Executa(QStringLiteral("start")));
    TProgramaEmTeste p;
    p.UsaBanco(servidor.Endereco(p.Banco));
    // The program's folder is put on a small tmpfs so DiscoCheio can fill it. The test is skipped
    // where it cannot be mounted.
    TTmpfs disco(p.Programa(), 16 * 1024);
    if (!disco.Montado())
        GTEST_SKIP() << "tmpfs: " << disco.Erro();
    if (fid)
        p.UsaFid();
    // Sets the encerrante of nozzle 004 before the program starts.
    p.Sim.Simconc({QStringLiteral("encerrante"), QStringLiteral("004"), QStringLiteral("10250.5")});
    TMenuPrin& janela = p.Inicia();
    ASSERT_TRUE(janela.isVisible());

    TCaos caos(p, servidor, disco, semente, qint64(duracao) * 1000, fid);
    const bool terminou = caos.Roda();
    // The records are checked only after a finished drain; before that, fuelings still in flight
    // would show up as lost.
    if (terminou)
        caos.Confere();
    std::printf("%s\n", qPrintable(caos.Resumo()));
    const auto registro = [&] {
        return QStringLiteral("semente %1; injeções:\n").arg(semente) + caos.Registro.join(u'\n');
    };
    EXPECT_TRUE(terminou) << "o programa não terminou a drenagem\n" << registro().toStdString();
    EXPECT_TRUE(caos.Falhas.isEmpty()) << caos.Falhas.join(u'\n').toStdString() << "\n"
                                       << registro().toStdString();
    // The program is destroyed here, while the tmpfs and server still exist; otherwise local
    // destruction order would remove the disk first.
    p.Instancia.reset();
}

// Each instance is named after its seed, for example Semente20261214.
INSTANTIATE_TEST_SUITE_P(Sementes, Caos, ::testing::ValuesIn(SementesCaos()),
                         [](const auto& s) { return "Semente" + std::to_string(s.param.Semente); });

}  // namespace
