/*
 * Declares the program's TRegistroLog: a thin forwarder that keeps references to the log files and
 * the main window. Each override calls TLogArquivos; a fueling line additionally goes to the
 * window's log view after it reaches the file.
 */
#pragma once

#include <QtGlobal>

#include "base/RegistroLog.h"

class TJanelaComunicador;
class TLogArquivos;

// The program's log: every line goes to its file beside the program first,
// then a fueling's line to the window's view.
class TLogComunicador final : public TRegistroLog {
  public:
    // Holds references only: neither object is owned or copied, so the caller must keep both alive
    // for as long as this log is used.
    TLogComunicador(TLogArquivos& arquivos, TJanelaComunicador& janela)
        : m_arquivos(arquivos), m_janela(janela) {}
    Q_DISABLE_COPY_MOVE(TLogComunicador)

    void GravaLogErro(const QString& texto) override;
    void EscreveLinhaLog(const QString& data, const QString& hora, const QString& codBico,
                         double litros, double total, double precoUnit, const QString& sequencia,
                         const QString& id, const QString& canal) override;
    bool TemLinhaLog(const QString& data, const QString& hora, const QString& codBico,
                     double litros, const QString& id, const QDate& desde) override;
    void SincronizaLinhasLog() override;
    void FalhaArquivo(const QString& nome, const QString& causa) noexcept override;
    void ArquivoVoltou(const QString& nome) override;
    bool HaArquivoInutilizavel() const override;

  private:
    TLogArquivos& m_arquivos;
    TJanelaComunicador& m_janela;
};
