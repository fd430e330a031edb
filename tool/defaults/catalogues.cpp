// The built-in catalogues beside English: every text the runtime reads in
// groups 0 to 8 and the uninstaller's texts, in UTF-8 here and converted to
// code page 1252 like every package text. ${product} and ${title} are filled
// in per language; the formatted slots keep English's one %s or %d.
#include <cctype>

#include "tool/defaults/defaults.h"

namespace {

using Groups = std::vector<std::vector<std::string>>;

// Texts are found by position alone: the group's index, then the slot's index within it. Groups 0
// to 8 hold 6, 5, 6, 9, 6, 6, 10, 33 and 7 slots here, and the five other translations below
// repeat that shape exactly. A slot added, dropped or moved in one language would shift the texts
// after it in that group, and nothing in this file checks the counts, so change all the languages
// together with the English catalogue.
Groups german() {
    // Two literals with no comma between them are one slot. In group 3 the sentence about the
    // target folder runs over two source lines yet is only slot 2, which leaves nine slots in the
    // group. A comma slipped in after the first half would push the free space labels and "%d MB"
    // one place on. The empty strings are slots too and must stay: slot 2 of groups 1 and 2 is the
    // long text at PAGE_LONG_TEXT, empty until a project supplies one.
    return {
        {"Willkommen", "", "<fontsize=13><b>Willkommen beim Setup von ${product}</b></font>",
         "Dieser Assistent installiert ${product} auf Ihrem Computer.",
         "Es wird empfohlen, alle anderen Anwendungen zu schließen, bevor Sie fortfahren.",
         "Klicken Sie auf Weiter, um fortzufahren, oder auf Beenden, um das Setup zu verlassen."},
        {"Information", "Bitte lesen Sie die folgenden Informationen, bevor Sie fortfahren.", "", "",
         "Wenn Sie bereit sind fortzufahren, klicken Sie auf Weiter."},
        {"Lizenzvereinbarung", "Bitte lesen Sie die folgende Lizenzvereinbarung sorgfältig.", "",
         "Akzeptieren Sie alle Bedingungen der Lizenzvereinbarung?",
         "Ich akzeptiere die oben genannten Bedingungen", "Ich akzeptiere sie nicht"},
        {"Zielordner", "Wählen Sie einen Installationsordner und klicken Sie auf Weiter.",
         "Das Setup installiert ${product} in den folgenden Ordner. Um in einen anderen Ordner zu "
         "installieren, geben Sie seinen Namen ein oder klicken Sie auf die Schaltfläche zum Durchsuchen.",
         "", "", "Klicken Sie auf 'Weiter', um fortzufahren.",
         "Benötigter Speicherplatz :", "Verfügbarer Speicherplatz :", "%d MB"},
        {"Bestätigung", "Das Setup ist bereit, ${product} auf Ihrem Computer zu installieren.",
         "Das Setup hat alle benötigten Informationen gesammelt.", "${product} wird in %s installiert.", "",
         "Klicken Sie auf Starten, um die Installation zu beginnen, oder auf Zurück, um die Einstellungen zu ändern."},
        {"Installation", "Die Installation läuft, bitte warten.", "Datei :", "", "", ""},
        {"Fertig", "Die Installation ist abgeschlossen.", "${product} wurde auf Ihrem Computer installiert.", "", "",
         "${product} wurde nicht vollständig installiert.\n\n%s\n\nBitte führen Sie das Setup erneut aus.",
         "Liesmich-Datei anzeigen", "${product} starten",
         "Windows muss neu gestartet werden, um die Installation von ${product} abzuschließen. Jetzt neu starten?",
         ""},
        {"${title}", "Bitte wählen Sie einen Ordner", "Ordnername:", "Laufwerke", "Wird geprüft...",
         "Ungültiger Ordner.", "Der Zielordner existiert nicht. Soll er erstellt werden?",
         "Eine oder mehrere Dateien sind schreibgeschützt. Sollen sie trotzdem überschrieben werden?",
         "Das Produkt kann aus folgendem Grund nicht installiert werden:",
         "Der Zugriff auf die folgende Datei wurde verweigert:\n%s",
         "Die folgende Datei kann nicht installiert werden, weil sie verwendet wird:\n\n%s.",
         "Im Zielordner ist nicht genug Speicherplatz frei. Möchten Sie es trotzdem versuchen?",
         "Nicht genügend Arbeitsspeicher!",
         "Zurzeit werden Komponenten installiert.\nWenn Sie jetzt beenden, werden diese Komponenten nicht "
         "korrekt installiert.\n\nMöchten Sie wirklich abbrechen?",
         "Die Installation ist nicht abgeschlossen. Möchten Sie das Setup wirklich beenden?",
         "Der Installationsassistent hat die Installation nicht erfolgreich abgeschlossen.",
         "Die folgende Datei kann nicht geöffnet werden:\n%s",
         "Die folgende Datei kann nicht erstellt werden:\n%s",
         "Datei beschädigt oder unlesbar:\n%s",
         "In die folgende Datei kann nicht geschrieben werden:\n%s",
         "Datenträger voll!",
         "CRC-Fehler - die folgende Datei kann nicht installiert werden:\n%s",
         "Der Zugriff auf die folgende Datei wurde verweigert:\n%s",
         "erfolgreich aktualisiert", "erfolgreich entfernt", "erfolgreich installiert",
         "kann nicht entfernt werden, Zugriff verweigert", "Fehler - kann nicht ersetzt werden, Zugriff verweigert",
         "Bitte legen Sie Datenträger Nummer %d ein.",
         "%s\n\nDiese Datei existiert bereits in einer neueren Version als die zu installierende.\n\n"
         "Möchten Sie die installierte Version trotzdem überschreiben?",
         "%s\n\nDiese Datei existiert bereits in einer anderen Sprache als die zu installierende.\n\n"
         "Möchten Sie die installierte Version trotzdem überschreiben?",
         "Diese Datei enthält ungültige Daten.",
         "Datenfehler in der folgenden Datei:\n%s\n\nMöchten Sie trotzdem fortfahren?"},
        {"< &Zurück", "&Weiter >", "&Beenden", "&Starten", "OK", "&Abbrechen", "&Neu starten"},
    };
}

// Returns a flat list of 15 texts, read by position like the groups: window title, question,
// closing message, the four answers, two errors, two questions about a single file, and four
// progress lines. All six translations keep this order and count. Unlike the installer's groups,
// which carry ${product} for later filling, these take the finished product name in `p` and build
// it in at once.
std::vector<std::string> germanUninstaller(const std::string& p) {
    // The name goes into slots 0, 1, 2 and 8, while the file name's %s stands in slots 9 and 10.
    // No slot holds both, so a percent sign in a product name never ends up in the same text as a
    // %s. Keep them apart when rewording. The answers carry the access keys J, A, N and L; "Nein,
    // a&lle" takes the second letter because "Ja, &alle" already uses A.
    return {"Deinstallation von " + p, "Möchten Sie " + p + " und alle seine Komponenten entfernen?",
            p + " wurde von Ihrem Computer entfernt.", "&Ja", "Ja, &alle", "&Nein", "Nein, a&lle",
            "Nicht genügend Arbeitsspeicher!",
            "Die Deinstallationsdaten sind beschädigt; " + p + " kann nicht entfernt werden.",
            "Die folgende Datei ist schreibgeschützt. Möchten Sie sie trotzdem entfernen?\n\n%s",
            "Die folgende gemeinsam genutzte Datei wird von keinem Programm mehr verwendet. Möchten Sie sie "
            "entfernen?\n\n%s",
            "Dateien werden entfernt...", "Verknüpfungen werden entfernt...", "Registrierungseinträge werden entfernt...",
            "Abschluss..."};
}

// The page texts quote the button labels of group 8 in words: Suivant and Quitter on the welcome
// page, Suivant again in groups 1 and 3, Démarrer and Précédent in group 4. A button renamed in
// group 8 must be renamed in those sentences as well, or the wizard tells the user to click
// something that is not there. The same tie holds in the other translations, for example Weiter
// and Beenden in German.
Groups french() {
    // Slots 9 and 22 of group 7 hold the same "access denied" sentence, as they do in the other
    // translations. They are two positions, so neither can be dropped as a duplicate: without slot
    // 9, the text for a file in use would be read as the denial, and the 22 texts after that would
    // each be off by one too. The megabyte unit is translated inside its format, "%d Mo", so the
    // number needs no separate unit text.
    return {
        {"Bienvenue", "", "<fontsize=13><b>Bienvenue dans l'installation de ${product}</b></font>",
         "Cet assistant installe ${product} sur votre ordinateur.",
         "Il est recommandé de fermer toutes les autres applications avant de continuer.",
         "Cliquez sur Suivant pour continuer, ou sur Quitter pour quitter l'installation."},
        {"Information", "Veuillez lire les informations suivantes avant de continuer.", "", "",
         "Lorsque vous êtes prêt à continuer, cliquez sur Suivant."},
        {"Contrat de licence", "Veuillez lire attentivement le contrat de licence suivant.", "",
         "Acceptez-vous tous les termes du contrat de licence ?",
         "J'accepte les termes et conditions ci-dessus", "Je n'accepte pas"},
        {"Dossier", "Choisissez un dossier d'installation et cliquez sur Suivant pour continuer.",
         "L'installation va installer ${product} dans le dossier suivant. Pour l'installer dans un autre "
         "dossier, tapez son nom ou cliquez sur le bouton pour parcourir.",
         "", "", "Cliquez sur « Suivant » pour continuer.",
         "Espace disque nécessaire :", "Espace disque disponible :", "%d Mo"},
        {"Confirmation", "L'installation est prête à installer ${product} sur votre ordinateur.",
         "L'installation a rassemblé toutes les informations nécessaires.", "${product} sera installé dans %s.", "",
         "Cliquez sur Démarrer pour commencer l'installation, ou sur Précédent pour modifier les paramètres."},
        {"Installation", "Installation en cours, veuillez patienter.", "Fichier :", "", "", ""},
        {"Fin", "Installation terminée.", "${product} a été installé sur votre ordinateur.", "", "",
         "${product} n'a pas été entièrement installé.\n\n%s\n\nVeuillez relancer l'installation.",
         "Afficher le fichier Lisez-moi", "Lancer ${product}",
         "Windows doit être redémarré pour terminer l'installation de ${product}. Redémarrer maintenant ?", ""},
        {"${title}", "Veuillez choisir un dossier", "Nom du dossier :", "Lecteurs", "Vérification...",
         "Dossier non valide.", "Le dossier de destination n'existe pas. Voulez-vous le créer ?",
         "Un ou plusieurs fichiers sont protégés en écriture. Voulez-vous quand même les remplacer ?",
         "Le produit ne peut pas être installé pour la raison suivante :",
         "L'accès au fichier suivant est refusé :\n%s",
         "Impossible d'installer le fichier suivant car il est en cours d'utilisation :\n\n%s.",
         "Il n'y a pas assez d'espace disque dans le dossier de destination. Voulez-vous quand même essayer ?",
         "Mémoire insuffisante !",
         "Des composants sont en cours d'installation.\nSi vous quittez maintenant, ces composants ne seront "
         "pas installés correctement.\n\nVoulez-vous vraiment annuler ?",
         "L'installation n'est pas terminée. Voulez-vous vraiment quitter ?",
         "L'assistant n'a pas terminé l'installation avec succès.",
         "Impossible d'ouvrir le fichier suivant :\n%s",
         "Impossible de créer le fichier suivant :\n%s",
         "Fichier endommagé ou illisible :\n%s",
         "Impossible d'écrire dans le fichier suivant :\n%s",
         "Disque plein !",
         "Erreur CRC - impossible d'installer le fichier suivant :\n%s",
         "L'accès au fichier suivant est refusé :\n%s",
         "mis à jour avec succès", "supprimé avec succès", "installé avec succès",
         "suppression impossible, accès refusé", "erreur - remplacement impossible, accès refusé",
         "Veuillez insérer le disque numéro %d.",
         "%s\n\nCe fichier existe déjà dans une version plus récente que celle à installer.\n\n"
         "Voulez-vous quand même remplacer la version installée ?",
         "%s\n\nCe fichier existe déjà dans une autre langue que celle à installer.\n\n"
         "Voulez-vous quand même remplacer la version installée ?",
         "Ce fichier contient des données non valides.",
         "Erreur de données dans le fichier suivant :\n%s\n\nVoulez-vous quand même continuer ?"},
        {"< &Précédent", "&Suivant >", "&Quitter", "&Démarrer", "OK", "&Annuler", "&Redémarrer"},
    };
}

// The product name's gender is unknown here, so the sentences around it use the fixed masculine
// form, as in "a été supprimé". The installer's texts for ${product} do likewise with "installé".
std::vector<std::string> frenchUninstaller(const std::string& p) {
    // Blanks beside the name belong to the literals: " a été supprimé" starts with one and
    // "Désinstallation de " ends with one. With "Demo" as `p`, the first slot becomes
    // "Désinstallation de Demo". Trimming a literal would run the name into the next word.
    return {"Désinstallation de " + p, "Voulez-vous supprimer " + p + " et tous ses composants ?",
            p + " a été supprimé de votre ordinateur.", "&Oui", "Oui pour &tous", "&Non", "Non pour t&ous",
            "Mémoire insuffisante !",
            "Les informations de désinstallation sont endommagées ; " + p + " ne peut pas être supprimé.",
            "Le fichier suivant est protégé en écriture. Voulez-vous quand même le supprimer ?\n\n%s",
            "Le fichier partagé suivant n'est plus utilisé par aucun programme. Voulez-vous le supprimer ?\n\n%s",
            "Suppression des fichiers...", "Suppression des raccourcis...", "Suppression des entrées du registre...",
            "Finalisation..."};
}

// The characters outside ASCII, such as ¿, ¡, ñ and ó, lie between U+00A0 and U+00FF, where code
// page 1252 has the same values, so each shrinks from two UTF-8 bytes to one byte in a 1252
// package. A new text may use only characters that page has: typographic quotes would pass, but a
// letter such as ł has no byte and utf8ToAnsi would refuse the text.
Groups spanish() {
    // Slots 23 to 27 of group 7, from "actualizado correctamente" to "error - no se puede
    // reemplazar", are fragments and not sentences: they start in lower case and have no full
    // stop. Keep that form when rewording, as the other translations do; German writes "Fehler"
    // with a capital only because it is a noun. The texts before and after them are whole
    // sentences with their own punctuation.
    return {
        {"Bienvenido", "", "<fontsize=13><b>Bienvenido a la instalación de ${product}</b></font>",
         "Este asistente instala ${product} en su equipo.",
         "Se recomienda cerrar todas las demás aplicaciones antes de continuar.",
         "Haga clic en Siguiente para continuar, o en Salir para abandonar la instalación."},
        {"Información", "Lea la siguiente información antes de continuar.", "", "",
         "Cuando esté listo para continuar, haga clic en Siguiente."},
        {"Acuerdo de licencia", "Lea atentamente el siguiente acuerdo de licencia.", "",
         "¿Acepta todos los términos del acuerdo de licencia?",
         "Acepto los términos y condiciones anteriores", "No acepto"},
        {"Carpeta", "Elija una carpeta de instalación y haga clic en Siguiente para continuar.",
         "El programa de instalación instalará ${product} en la siguiente carpeta. Para instalarlo en otra "
         "carpeta, escriba su nombre o haga clic en el botón para examinar.",
         "", "", "Haga clic en 'Siguiente' para continuar.",
         "Espacio en disco necesario :", "Espacio en disco disponible :", "%d MB"},
        {"Confirmación", "El programa de instalación está listo para instalar ${product} en su equipo.",
         "El programa de instalación ha reunido toda la información necesaria.", "${product} se instalará en %s.", "",
         "Haga clic en Iniciar para comenzar la instalación, o en Atrás para cambiar la configuración."},
        {"Instalando", "Instalación en curso, espere por favor.", "Archivo :", "", "", ""},
        {"Fin", "Instalación completada.", "${product} se ha instalado en su equipo.", "", "",
         "${product} no se ha instalado por completo.\n\n%s\n\nEjecute de nuevo la instalación.",
         "Ver el archivo Léame", "Iniciar ${product}",
         "Es necesario reiniciar Windows para completar la instalación de ${product}. ¿Reiniciar ahora?", ""},
        {"${title}", "Seleccione una carpeta", "Nombre de la carpeta:", "Unidades", "Comprobando...",
         "Carpeta no válida.", "La carpeta de destino no existe. ¿Desea crearla?",
         "Uno o más archivos están protegidos contra escritura. ¿Desea sobrescribirlos de todos modos?",
         "El producto no se puede instalar por el siguiente motivo:",
         "Se ha denegado el acceso al siguiente archivo:\n%s",
         "No se puede instalar el siguiente archivo porque está en uso:\n\n%s.",
         "No hay suficiente espacio en disco en la carpeta de destino. ¿Desea intentarlo de todos modos?",
         "¡Memoria insuficiente!",
         "Se están instalando componentes.\nSi sale ahora, estos componentes no se instalarán "
         "correctamente.\n\n¿Seguro que desea cancelar?",
         "La instalación no ha terminado. ¿Seguro que desea salir?",
         "El asistente no ha completado la instalación correctamente.",
         "No se puede abrir el siguiente archivo:\n%s",
         "No se puede crear el siguiente archivo:\n%s",
         "Archivo dañado o ilegible:\n%s",
         "No se puede escribir en el siguiente archivo:\n%s",
         "¡Disco lleno!",
         "Error de CRC - no se puede instalar el siguiente archivo:\n%s",
         "Se ha denegado el acceso al siguiente archivo:\n%s",
         "actualizado correctamente", "eliminado correctamente", "instalado correctamente",
         "no se puede eliminar, acceso denegado", "error - no se puede reemplazar, acceso denegado",
         "Inserte el disco número %d.",
         "%s\n\nEste archivo ya existe en una versión más reciente que la que se va a instalar.\n\n"
         "¿Desea sobrescribir la versión instalada de todos modos?",
         "%s\n\nEste archivo ya existe en un idioma distinto del que se va a instalar.\n\n"
         "¿Desea sobrescribir la versión instalada de todos modos?",
         "Este archivo contiene datos no válidos.",
         "Error de datos en el siguiente archivo:\n%s\n\n¿Desea continuar de todos modos?"},
        {"< &Atrás", "&Siguiente >", "&Salir", "&Iniciar", "Aceptar", "&Cancelar", "&Reiniciar"},
    };
}

// The name may stand wherever the grammar wants it, since each text is joined on its own. In the
// damaged data message it comes last here, followed by a literal full stop, while German has it in
// the middle. Only the slot's place in the list is fixed.
std::vector<std::string> spanishUninstaller(const std::string& p) {
    return {"Desinstalación de " + p, "¿Desea eliminar " + p + " y todos sus componentes?",
            p + " se ha eliminado de su equipo.", "&Sí", "Sí a &todo", "&No", "No a t&odo",
            "¡Memoria insuficiente!",
            "La información de desinstalación está dañada; no se puede eliminar " + p + ".",
            "El siguiente archivo está protegido contra escritura. ¿Desea eliminarlo de todos modos?\n\n%s",
            "Ningún programa utiliza ya el siguiente archivo compartido. ¿Desea eliminarlo?\n\n%s",
            "Eliminando archivos...", "Eliminando accesos directos...", "Eliminando entradas del registro...",
            "Finalizando..."};
}

// In group 8 the ampersand marks the letter Windows underlines as the access key. Avanti, Avvia
// and Annulla all begin with A, so only &Avanti keeps it, and the others move on to A&vvia and
// A&nnulla. With I, E and R for the rest, the six marked buttons have different keys. A renamed
// button needs this looked at again, and "OK" carries no mark.
Groups italian() {
    // Group 4 shows how two adjoining slots differ from one split text: a comma ends "informazioni
    // necessarie." as slot 2, and "${product} sarà installato in %s." is slot 3. The installation
    // folder takes the place of the single %s. The sentence may put it anywhere, but must hold it
    // exactly once and keep its type, as %d would read the text pointer as a number.
    return {
        {"Benvenuto", "", "<fontsize=13><b>Benvenuto nell'installazione di ${product}</b></font>",
         "Questa procedura guidata installa ${product} sul computer.",
         "Si consiglia di chiudere tutte le altre applicazioni prima di continuare.",
         "Fare clic su Avanti per continuare, o su Esci per uscire dall'installazione."},
        {"Informazioni", "Leggere le seguenti informazioni prima di continuare.", "", "",
         "Quando si è pronti a continuare, fare clic su Avanti."},
        {"Contratto di licenza", "Leggere attentamente il seguente contratto di licenza.", "",
         "Accettare tutti i termini del contratto di licenza?",
         "Accetto i termini e le condizioni sopra riportati", "Non accetto"},
        {"Cartella", "Scegliere una cartella di installazione e fare clic su Avanti per continuare.",
         "Il programma di installazione installerà ${product} nella cartella seguente. Per installarlo in "
         "un'altra cartella, digitarne il nome o fare clic sul pulsante per sfogliare.",
         "", "", "Fare clic su 'Avanti' per continuare.",
         "Spazio su disco necessario :", "Spazio su disco disponibile :", "%d MB"},
        {"Conferma", "Il programma di installazione è pronto a installare ${product} sul computer.",
         "Il programma di installazione ha raccolto tutte le informazioni necessarie.",
         "${product} sarà installato in %s.", "",
         "Fare clic su Avvia per iniziare l'installazione, o su Indietro per modificare le impostazioni."},
        {"Installazione", "Installazione in corso, attendere.", "File :", "", "", ""},
        {"Fine", "Installazione completata.", "${product} è stato installato sul computer.", "", "",
         "${product} non è stato installato completamente.\n\n%s\n\nEseguire di nuovo l'installazione.",
         "Visualizza il file Leggimi", "Avvia ${product}",
         "È necessario riavviare Windows per completare l'installazione di ${product}. Riavviare ora?", ""},
        {"${title}", "Selezionare una cartella", "Nome della cartella:", "Unità", "Verifica in corso...",
         "Cartella non valida.", "La cartella di destinazione non esiste. Crearla?",
         "Uno o più file sono protetti da scrittura. Sovrascriverli comunque?",
         "Il prodotto non può essere installato per il seguente motivo:",
         "L'accesso al seguente file è negato:\n%s",
         "Impossibile installare il seguente file perché è in uso:\n\n%s.",
         "Lo spazio su disco nella cartella di destinazione non è sufficiente. Provare comunque?",
         "Memoria insufficiente!",
         "È in corso l'installazione di componenti.\nSe si esce ora, questi componenti non saranno "
         "installati correttamente.\n\nAnnullare davvero?",
         "L'installazione non è terminata. Uscire davvero?",
         "La procedura guidata non ha completato correttamente l'installazione.",
         "Impossibile aprire il seguente file:\n%s",
         "Impossibile creare il seguente file:\n%s",
         "File danneggiato o illeggibile:\n%s",
         "Impossibile scrivere nel seguente file:\n%s",
         "Disco pieno!",
         "Errore CRC - impossibile installare il seguente file:\n%s",
         "L'accesso al seguente file è negato:\n%s",
         "aggiornato correttamente", "rimosso correttamente", "installato correttamente",
         "impossibile rimuovere, accesso negato", "errore - impossibile sostituire, accesso negato",
         "Inserire il disco numero %d.",
         "%s\n\nQuesto file esiste già in una versione più recente di quella da installare.\n\n"
         "Sovrascrivere comunque la versione installata?",
         "%s\n\nQuesto file esiste già in una lingua diversa da quella da installare.\n\n"
         "Sovrascrivere comunque la versione installata?",
         "Questo file contiene dati non validi.",
         "Errore nei dati del seguente file:\n%s\n\nContinuare comunque?"},
        {"< &Indietro", "&Avanti >", "&Esci", "A&vvia", "OK", "A&nnulla", "&Riavvia"},
    };
}

// The same 15 positions as in German. The last four, from "Rimozione dei file..." to
// "Completamento...", name the steps in the order files, shortcuts, registry entries and finish,
// so a reworded line must stay with its own step.
std::vector<std::string> italianUninstaller(const std::string& p) {
    // "No a t&utti" marks U, since T is taken by "Sì a &tutti" and S and N by the short answers.
    // The %s of the two file questions follows an empty line, which gives a long path a line to
    // itself.
    return {"Disinstallazione di " + p, "Rimuovere " + p + " e tutti i suoi componenti?",
            p + " è stato rimosso dal computer.", "&Sì", "Sì a &tutti", "&No", "No a t&utti",
            "Memoria insufficiente!",
            "Le informazioni di disinstallazione sono danneggiate; impossibile rimuovere " + p + ".",
            "Il seguente file è protetto da scrittura. Rimuoverlo comunque?\n\n%s",
            "Il seguente file condiviso non è più usato da alcun programma. Rimuoverlo?\n\n%s",
            "Rimozione dei file...", "Rimozione dei collegamenti...", "Rimozione delle voci del registro...",
            "Completamento..."};
}

// Vorige and Volgende share their first letter, as do Afsluiten and Annuleren, so the marks are
// moved in V&olgende and A&nnuleren. The angle brackets in "< &Vorige" and "V&olgende >" are plain
// characters that serve as arrows; they are part of the label in each language, and the page texts
// quote the word without them.
Groups dutch() {
    // ${product} is filled in wherever it stands, so it can open a label, as in "${product}
    // starten", where French has "Lancer ${product}". It must be spelled exactly like this, braces
    // included, and stay untranslated. The tags round the welcome heading in slot 2 of group 0 are
    // likewise the same in each language; only the words between them are translated.
    return {
        {"Welkom", "", "<fontsize=13><b>Welkom bij de installatie van ${product}</b></font>",
         "Deze wizard installeert ${product} op uw computer.",
         "Het wordt aanbevolen alle andere toepassingen te sluiten voordat u verdergaat.",
         "Klik op Volgende om verder te gaan, of op Afsluiten om de installatie te verlaten."},
        {"Informatie", "Lees de volgende informatie voordat u verdergaat.", "", "",
         "Klik op Volgende wanneer u klaar bent om verder te gaan."},
        {"Licentieovereenkomst", "Lees de volgende licentieovereenkomst zorgvuldig.", "",
         "Gaat u akkoord met alle voorwaarden van de licentieovereenkomst?",
         "Ik ga akkoord met de bovenstaande voorwaarden", "Ik ga niet akkoord"},
        {"Map", "Kies een installatiemap en klik op Volgende om verder te gaan.",
         "De installatie installeert ${product} in de volgende map. Typ de naam van een andere map of klik "
         "op de knop om te bladeren als u in een andere map wilt installeren.",
         "", "", "Klik op 'Volgende' om verder te gaan.",
         "Benodigde schijfruimte :", "Beschikbare schijfruimte :", "%d MB"},
        {"Bevestiging", "De installatie is klaar om ${product} op uw computer te installeren.",
         "De installatie heeft alle benodigde informatie verzameld.", "${product} wordt geïnstalleerd in %s.", "",
         "Klik op Starten om de installatie te beginnen, of op Vorige om de instellingen te wijzigen."},
        {"Installeren", "De installatie is bezig, even geduld.", "Bestand :", "", "", ""},
        {"Einde", "De installatie is voltooid.", "${product} is op uw computer geïnstalleerd.", "", "",
         "${product} is niet volledig geïnstalleerd.\n\n%s\n\nVoer de installatie opnieuw uit.",
         "Leesmij-bestand bekijken", "${product} starten",
         "Windows moet opnieuw worden opgestart om de installatie van ${product} te voltooien. Nu opnieuw opstarten?",
         ""},
        {"${title}", "Selecteer een map", "Mapnaam:", "Stations", "Bezig met controleren...",
         "Ongeldige map.", "De doelmap bestaat niet. Wilt u deze maken?",
         "Een of meer bestanden zijn tegen schrijven beveiligd. Wilt u ze toch overschrijven?",
         "Het product kan om de volgende reden niet worden geïnstalleerd:",
         "De toegang tot het volgende bestand is geweigerd:\n%s",
         "Het volgende bestand kan niet worden geïnstalleerd omdat het in gebruik is:\n\n%s.",
         "Er is niet genoeg schijfruimte in de doelmap. Wilt u het toch proberen?",
         "Onvoldoende geheugen!",
         "Er worden onderdelen geïnstalleerd.\nAls u nu afsluit, worden deze onderdelen niet goed "
         "geïnstalleerd.\n\nWeet u zeker dat u wilt annuleren?",
         "De installatie is niet voltooid. Weet u zeker dat u wilt afsluiten?",
         "De installatiewizard heeft de installatie niet met succes voltooid.",
         "Het volgende bestand kan niet worden geopend:\n%s",
         "Het volgende bestand kan niet worden gemaakt:\n%s",
         "Bestand beschadigd of onleesbaar:\n%s",
         "Er kan niet naar het volgende bestand worden geschreven:\n%s",
         "Schijf vol!",
         "CRC-fout - het volgende bestand kan niet worden geïnstalleerd:\n%s",
         "De toegang tot het volgende bestand is geweigerd:\n%s",
         "met succes bijgewerkt", "met succes verwijderd", "met succes geïnstalleerd",
         "kan niet verwijderen, toegang geweigerd", "fout - kan niet vervangen, toegang geweigerd",
         "Plaats schijf nummer %d.",
         "%s\n\nDit bestand bestaat al in een nieuwere versie dan de te installeren versie.\n\n"
         "Wilt u de geïnstalleerde versie toch overschrijven?",
         "%s\n\nDit bestand bestaat al in een andere taal dan het te installeren bestand.\n\n"
         "Wilt u de geïnstalleerde versie toch overschrijven?",
         "Dit bestand bevat ongeldige gegevens.",
         "Gegevensfout in het volgende bestand:\n%s\n\nWilt u toch doorgaan?"},
        {"< &Vorige", "V&olgende >", "&Afsluiten", "&Starten", "OK", "A&nnuleren", "Opnieuw &opstarten"},
    };
}

// Here the title begins with the name, because Dutch puts the verb last: "Demo" gives "Demo
// verwijderen". The first slot is still the title, as in the other lists.
std::vector<std::string> dutchUninstaller(const std::string& p) {
    // Each joined text needs the std::string `p` as one side of its first plus sign, since two
    // plain literals cannot be added. The literals that adjoin without a plus, as in the shared
    // file question, are merged by the compiler beforehand and make up one slot.
    return {p + " verwijderen", "Wilt u " + p + " en al zijn onderdelen verwijderen?",
            p + " is van uw computer verwijderd.", "&Ja", "Ja op &alles", "&Nee", "Nee op a&lles",
            "Onvoldoende geheugen!",
            "De verwijderingsgegevens zijn beschadigd; " + p + " kan niet worden verwijderd.",
            "Het volgende bestand is tegen schrijven beveiligd. Wilt u het toch verwijderen?\n\n%s",
            "Het volgende gedeelde bestand wordt door geen enkel programma meer gebruikt. Wilt u het "
            "verwijderen?\n\n%s",
            "Bestanden verwijderen...", "Snelkoppelingen verwijderen...", "Registervermeldingen verwijderen...",
            "Voltooien..."};
}

// One set of texts serves all Portuguese locales, because catalogueByLocale() looks at the
// language alone: "pt-BR" and "pt-PT" both end here. The wording is Brazilian, with "arquivo" for
// file and "você" for the user. A second variant would need more than another row with the locale
// "pt", as the search stops at the first match.
Groups portuguese() {
    // Empty slots hold positions that have no default text: slot 1 of group 0, slots 3 and 4 of
    // group 3, slot 4 of group 4, slots 3 to 5 of group 5, and slots 3, 4 and 9 of group 6. They
    // are empty in the other five translations too. Filling one here alone would give Portuguese a
    // text that the others lack.
    return {
        {"Bem-vindo", "", "<fontsize=13><b>Bem-vindo à instalação de ${product}</b></font>",
         "Este assistente instala ${product} no seu computador.",
         "Recomenda-se fechar todos os outros aplicativos antes de continuar.",
         "Clique em Avançar para continuar, ou em Sair para abandonar a instalação."},
        {"Informações", "Leia as informações a seguir antes de continuar.", "", "",
         "Quando estiver pronto para continuar, clique em Avançar."},
        {"Contrato de licença", "Leia com atenção o contrato de licença a seguir.", "",
         "Você aceita todos os termos do contrato de licença?",
         "Aceito os termos e condições acima", "Não aceito"},
        {"Pasta", "Escolha uma pasta de instalação e clique em Avançar para continuar.",
         "A instalação vai instalar ${product} na pasta a seguir. Para instalar em outra pasta, digite o "
         "nome dela ou clique no botão para procurar.",
         "", "", "Clique em 'Avançar' para continuar.",
         "Espaço em disco necessário :", "Espaço em disco disponível :", "%d MB"},
        {"Confirmação", "A instalação está pronta para instalar ${product} no seu computador.",
         "A instalação reuniu todas as informações necessárias.", "${product} será instalado em %s.", "",
         "Clique em Iniciar para começar a instalação, ou em Voltar para alterar as configurações."},
        {"Instalando", "Instalação em andamento, aguarde.", "Arquivo :", "", "", ""},
        {"Fim", "Instalação concluída.", "${product} foi instalado no seu computador.", "", "",
         "${product} não foi instalado completamente.\n\n%s\n\nExecute a instalação novamente.",
         "Exibir o arquivo Leiame", "Iniciar ${product}",
         "É preciso reiniciar o Windows para concluir a instalação de ${product}. Reiniciar agora?", ""},
        {"${title}", "Selecione uma pasta", "Nome da pasta:", "Unidades", "Verificando...",
         "Pasta inválida.", "A pasta de destino não existe. Deseja criá-la?",
         "Um ou mais arquivos estão protegidos contra gravação. Deseja substituí-los mesmo assim?",
         "O produto não pode ser instalado pelo seguinte motivo:",
         "O acesso ao seguinte arquivo foi negado:\n%s",
         "Não é possível instalar o seguinte arquivo porque ele está em uso:\n\n%s.",
         "Não há espaço suficiente em disco na pasta de destino. Deseja tentar mesmo assim?",
         "Memória insuficiente!",
         "Há componentes sendo instalados.\nSe você sair agora, esses componentes não serão instalados "
         "corretamente.\n\nDeseja realmente cancelar?",
         "A instalação não foi concluída. Deseja realmente sair?",
         "O assistente não concluiu a instalação com êxito.",
         "Não é possível abrir o seguinte arquivo:\n%s",
         "Não é possível criar o seguinte arquivo:\n%s",
         "Arquivo danificado ou ilegível:\n%s",
         "Não é possível gravar no seguinte arquivo:\n%s",
         "Disco cheio!",
         "Erro de CRC - não é possível instalar o seguinte arquivo:\n%s",
         "O acesso ao seguinte arquivo foi negado:\n%s",
         "atualizado com êxito", "removido com êxito", "instalado com êxito",
         "não é possível remover, acesso negado", "erro - não é possível substituir, acesso negado",
         "Insira o disco número %d.",
         "%s\n\nEste arquivo já existe em uma versão mais recente do que a que será instalada.\n\n"
         "Deseja substituir a versão instalada mesmo assim?",
         "%s\n\nEste arquivo já existe em um idioma diferente do que será instalado.\n\n"
         "Deseja substituir a versão instalada mesmo assim?",
         "Este arquivo contém dados inválidos.",
         "Erro de dados no seguinte arquivo:\n%s\n\nDeseja continuar mesmo assim?"},
        {"< &Voltar", "&Avançar >", "&Sair", "&Iniciar", "OK", "&Cancelar", "&Reiniciar"},
    };
}

// The two "all" answers differ from the short ones in wording and in key: S and T agree, N and O
// refuse. The order is yes, yes to all, no, no to all; swapping two labels would make a button say
// the opposite of what its position stands for.
std::vector<std::string> portugueseUninstaller(const std::string& p) {
    // The four progress texts share one source line here, but they are still slots 11 to 14,
    // separated by commas.
    return {"Desinstalação de " + p, "Deseja remover " + p + " e todos os seus componentes?",
            p + " foi removido do seu computador.", "&Sim", "Sim para &todos", "&Não", "Não para t&odos",
            "Memória insuficiente!",
            "As informações de desinstalação estão danificadas; não é possível remover " + p + ".",
            "O seguinte arquivo está protegido contra gravação. Deseja removê-lo mesmo assim?\n\n%s",
            "O seguinte arquivo compartilhado não é mais usado por nenhum programa. Deseja removê-lo?\n\n%s",
            "Removendo arquivos...", "Removendo atalhos...", "Removendo entradas do registro...", "Concluindo..."};
}

// The English texts live in defaultCatalogue() and are only passed on here, which gives the
// English row a groups function like the others. A slot changed there must be changed in the six
// translations above.
Groups english() { return defaultCatalogue(); }

// Each row ties a language's names and locale to the two functions that make its texts. Rows hold
// the functions and not finished lists, so a catalogue is built only when a caller asks for it. To
// add a language, write both functions in the shape used above and add a row; the list and both
// searches below pick it up from here. The locale must be the bare language part in lower case,
// since catalogueByLocale() compares it as it stands. English comes first, and catalogues() keeps
// the row order.
const Catalogue CATALOGUES[] = {
    {"English", "English", "en", 0x0409, english, defaultUninstallerTexts},
    {"German", "Deutsch", "de", 0x0407, german, germanUninstaller},
    {"French", "Français", "fr", 0x040C, french, frenchUninstaller},
    {"Spanish", "Español", "es", 0x0C0A, spanish, spanishUninstaller},
    {"Italian", "Italiano", "it", 0x0410, italian, italianUninstaller},
    {"Dutch", "Nederlands", "nl", 0x0413, dutch, dutchUninstaller},
    {"Portuguese", "Português", "pt", 0x0416, portuguese, portugueseUninstaller},
};

// Takes its argument by value, so the caller's string stays as it was. It works on single bytes,
// not on characters: in the C locale only A to Z change, and the UTF-8 bytes of accented letters
// pass through. "FRANçAIS" therefore becomes "français", but the capital Ç in "FRANÇAIS" keeps its
// bytes C3 87 and does not equal ç, which is C3 A7.
std::string lower(std::string s) {
    // The cast matters for names such as "Español": where char is signed, the bytes of ñ are
    // negative, and tolower() is defined only for unsigned char values and EOF.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Gives callers the whole table without showing the array, in row order. The pointers lead to the
// rows themselves, which live as long as the program, so callers may keep them and must not delete
// them. They are the same addresses that the two searches return, so a found catalogue can be
// compared with a list entry by pointer.
const std::vector<const Catalogue*>& catalogues() {
    // Built by the lambda on the first call and kept from then on; the language guarantees that
    // this happens once, even when several threads arrive together. Later calls return the same
    // vector.
    static const std::vector<const Catalogue*> all = [] {
        std::vector<const Catalogue*> v;
        // The loop variable has to be a reference: with a copy, &c would point to a local that is
        // gone after each turn.
        for (const Catalogue& c : CATALOGUES) v.push_back(&c);
        return v;
    }();
    return all;
}

// Accepts the English or the native name in either case of the plain letters, so "GERMAN" and
// "deutsch" both give the German row. The whole name must match: "Ger", an empty string or a name
// with a blank in front finds nothing. Locale codes such as "de" are not looked at here; they
// belong to catalogueByLocale().
const Catalogue* catalogueByName(const std::string& name) {
    std::string wanted = lower(name);
    // Both sides go through lower(), so the table can keep its names in the spelling meant for
    // display.
    for (const Catalogue& c : CATALOGUES)
        if (wanted == lower(c.name) || wanted == lower(c.nativeName)) return &c;
    // An unknown name is reported as null and not replaced by English, so the caller must test the
    // result before using it.
    return nullptr;
}

// Cuts the locale at its first hyphen or underscore and ignores the rest, so a region without
// texts of its own still gets its language. "de_AT" is cut at index 2 and gives "de"; "PT-br"
// gives "pt". Without a separator find_first_of() returns npos and substr() keeps the whole
// string, so a plain "it" works as well.
const Catalogue* catalogueByLocale(const std::string& locale) {
    // "de", "de-DE", "de_AT": the language part decides.
    std::string language = lower(locale.substr(0, locale.find_first_of("-_")));
    // Only the wanted language was lowered, not the table's side. The comparison is for equality,
    // not for a prefix, so the three-letter code "deu" does not find "de".
    for (const Catalogue& c : CATALOGUES)
        if (language == c.locale) return &c;
    // Reached for a language without a row, such as "pl-PL", and for an empty locale or one that
    // begins with a separator, because both leave an empty language part. As with
    // catalogueByName(), the choice of a fallback is left to the caller.
    return nullptr;
}
