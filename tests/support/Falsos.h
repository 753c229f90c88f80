/*
 * Test doubles that record every call into public fields and counters, for the window, a capture
 * and the status publishing, plus helpers that write a file in Windows-1252 and read one back as
 * CR LF lines.
 */
#pragma once

// Stand-ins for what the shell's logic talks to: the window, the
// concentrator, the fueling decoder and the status publishing.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "AplicacaoCore.h"
#include "ConcentradorFalso.h"
#include "app/Comunicador.h"
#include "base/Erro.h"
#include "base/Win1252.h"
#include "capture/Captura.h"
#include "concentrator/PublicacaoStatus.h"

class TJanelaFalsa final : public TJanelaComunicador {
  public:
    void MostraCabecalho(const QStringList& linhas) override { Cabecalho = linhas; }
    void LimpaLog() override {
        // The screen log is emptied and each clearing is counted.
        Log.clear();
        ++Limpezas;
    }
    void CarregaLog(const QStringList& linhas) override { Log = linhas; }
    void AcrescentaLinhaLog(const QString& linha) override { Log.append(linha); }
    void MostraStatus(const QString& texto) override {
        Status = texto;
        ++StatusMostrados;
    }
    void RestoreMainWindow() override { ++Restauracoes; }
    void HideMainWindow() override {}
    void PedeFechamento() override { ++PedidosFechamento; }
    void FechaJanela() override { ++Fechamentos; }
    // Each request is counted and only the last exit code is kept.
    void PedeFimAplicacao(int codigo) override {
        ++PedidosFim;
        CodigoFim = codigo;
    }
    void MostraSituacao(const TEstadoCiclo& estado) override {
        // Both the whole cycle state and its Situacao field are kept, from the last call only.
        Situacao = estado.Situacao;
        Estado = estado;
        ++Situacoes;
    }
    void AguardaBanco(bool aguardando) override {
        // Counts calls, not changes: two calls with the same value count twice.
        AguardandoBanco = aguardando;
        ++MudancasEsperaBanco;
    }

    QStringList Cabecalho;
    QStringList Log;
    QString Status;
    int StatusMostrados = 0;  // one a cycle, at least
    int Limpezas = 0;
    int Restauracoes = 0;
    int PedidosFechamento = 0;
    int Fechamentos = 0;
    int PedidosFim = 0;
    int CodigoFim = 0;
    bool AguardandoBanco = false;
    int MudancasEsperaBanco = 0;
    TSituacaoEstacao Situacao;
    TEstadoCiclo Estado;
    int Situacoes = 0;
};

class TCapturaFalsa final : public TCaptura {
  public:
    void ProcessaAbastecimento(const TAbastecimento& registro) override {
        ++Padrao;
        // Only the last record's presence flag is kept.
        Presente = registro.Presente();
    }
    void ProcessaAbastecimentoFID(const TAbastecimentoFid&) override { ++Fid; }
    int Padrao = 0;
    int Fid = 0;
    bool Presente = false;
};

class TPublicacaoFalsa final : public TPublicacaoStatus {
  public:
    void AtualizaStatusBicos() override {
        ++Passes;
        // The pass is counted before the throw, so Passes includes failed passes.
        if (Falha)
            throw EErro(*Falha);
    }
    int Passes = 0;
    std::optional<QString> Falha;
};

inline void GravaTexto(const QString& caminho, const QString& texto) {
    QFile f(caminho);
    // An existing file is truncated; a failed open throws with the path.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("não abriu " + caminho.toStdString());
    // No line ends are added: the text must carry its own CR LF.
    f.write(Para1252(texto));
}

inline QByteArray LeBytes(const QString& caminho) {
    QFile f(caminho);
    // A missing or unreadable file gives an empty array instead of an error.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The lines of a CR LF file, without their line ends.
inline QStringList LinhasArquivo(const QString& caminho) {
    QStringList linhas = De1252(LeBytes(caminho)).split(QStringLiteral("\r\n"));
    // A file ending in CR LF splits into a trailing empty string, which is dropped: "a\r\nb\r\n"
    // gives a and b.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}
