#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// The file layer's seam (base/Arquivo): what watches every call that changes
// a file. The program installs none; a test does, in a process of its own
// (TCorteEnergia stops the process at a chosen call and lays its folder out
// as a power cut would leave it).

enum class TOperacaoArquivo {
    Cria,             // a new name and an empty file
    Escreve,          // bytes appended
    Trunca,           // the file cut to a size
    Reserva,          // blocks taken for the file
    Sincroniza,       // a file's content flushed to disk
    SincronizaPasta,  // a folder's names flushed to disk
    Renomeia,         // Caminho takes the name Destino
    Remove,           // the name Caminho goes
};

struct TChamadaArquivo {
    TOperacaoArquivo Operacao = TOperacaoArquivo::Escreve;
    QString Caminho;  // absolute; the folder itself for SincronizaPasta
    QString Destino;  // Renomeia only
    int Descritor = -1;
    QByteArray Bytes;    // Escreve only
    qint64 Tamanho = 0;  // Trunca and Reserva
    int Resultado = 0;   // for Depois: 0 when done, else the errno it failed with
};

class TObservadorArquivos {
  public:
    virtual ~TObservadorArquivos() = default;
    // Before the call; an errno other than 0 makes the call fail with it
    // and change nothing (a full disk).
    virtual int Antes(const TChamadaArquivo& chamada) = 0;
    // After it, done or failed.
    virtual void Depois(const TChamadaArquivo& chamada) = 0;
    // What EspacoLivre answers instead of the disk; empty: the disk's answer.
    virtual std::optional<qint64> EspacoLivre(const QString& /*pasta*/) { return std::nullopt; }
};

// Installs `observador` (null: none) for the whole process; returns the one
// before. Not for the program: for a test's process, before any file is
// written.
TObservadorArquivos* DefineObservadorArquivos(TObservadorArquivos* observador);
