/*
 * Forwards each request to the shared TLogArquivos. Only a fueling line also reaches the window:
 * it is built by MontaLinhaLog, appended to today's file, and then handed to the window's view.
 * Both steps run under the activity busy flag. When the file write raises, the view is not told,
 * so the screen never shows a line the day's file did not receive.
 */
#include "app/LogComunicador.h"

#include "app/JanelaComunicador.h"
#include "app/LogArquivos.h"

void TLogComunicador::GravaLogErro(const QString& texto) {
    m_arquivos.GravaLogErro(texto);
}

void TLogComunicador::EscreveLinhaLog(const QString& data, const QString& hora,
                                      const QString& codBico, double litros, double total,
                                      double precoUnit, const QString& sequencia, const QString& id,
                                      const QString& canal) {
    const QString linha = TLogArquivos::MontaLinhaLog(data, hora, codBico, litros, total, precoUnit,
                                                      sequencia, id, canal);
    // The lambda runs inside EscreveLinhaLog, after the append, so `this` and m_janela are alive
    // when it is called.
    m_arquivos.EscreveLinhaLog(linha, [this](const QString& l) { m_janela.AcrescentaLinhaLog(l); });
}

bool TLogComunicador::TemLinhaLog(const QString& data, const QString& hora, const QString& codBico,
                                  double litros, const QString& id, const QDate& desde) {
    return m_arquivos.TemLinha(data, hora, codBico, litros, id, desde);
}

void TLogComunicador::SincronizaLinhasLog() {
    m_arquivos.SincronizaLinhas();
}

void TLogComunicador::FalhaArquivo(const QString& nome, const QString& causa) noexcept {
    m_arquivos.FalhaArquivo(nome, causa);
}

void TLogComunicador::ArquivoVoltou(const QString& nome) {
    m_arquivos.ArquivoVoltou(nome);
}

bool TLogComunicador::HaArquivoInutilizavel() const {
    return m_arquivos.HaArquivoInutilizavel();
}
