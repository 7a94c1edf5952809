<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>Levels</name>
    <message>
        <source>für Einsteiger</source>
        <translation>for beginners</translation>
    </message>
    <message>
        <source>Das Morvanispiel für Einsteiger</source>
        <translation>Das Morvanispiel for beginners</translation>
    </message>
    <message>
        <source>Ich fange grade erst an [für Einsteiger]</source>
        <translation>I&apos;m just getting started [for beginners]</translation>
    </message>
    <message>
        <source>nur das Logo von 2005</source>
        <translation>only the 2005 logo</translation>
    </message>
    <message>
        <source>für Fortgeschrittene</source>
        <translation>for the experienced</translation>
    </message>
    <message>
        <source>Das Morvanispiel für Kanadier</source>
        <translation>Das Morvanispiel for Canadians</translation>
    </message>
    <message>
        <source>Ich war schon in Toronto [für Fortgeschrittene]</source>
        <translation>I was there in Toronto [for the experienced]</translation>
    </message>
    <message>
        <source>die Logos von 2005 und 2002</source>
        <translation>the logos of 2005 and 2002</translation>
    </message>
    <message>
        <source>für alte Hasen</source>
        <translation>for old hands</translation>
    </message>
    <message>
        <source>Das Morvanispiel für Kanadier und Römer</source>
        <translation>Das Morvanispiel for Canadians and Romans</translation>
    </message>
    <message>
        <source>Ich war auch schon in Rom [für alte Hasen]</source>
        <translation>I was in Rome too [for old hands]</translation>
    </message>
    <message>
        <source>die Logos von 2005, 2002 und 2000</source>
        <translation>the logos of 2005, 2002 and 2000</translation>
    </message>
    <message>
        <source>für total Verrückte</source>
        <translation>for the totally crazy</translation>
    </message>
    <message>
        <source>Das Morvanispiel für total Verückte ;-)</source>
        <translation>Das Morvanispiel for the totally crazy ;-)</translation>
    </message>
    <message>
        <source>Ich war schon 1984 dabei [für total Verrückte]</source>
        <translation>I was there back in 1984 [for the totally crazy]</translation>
    </message>
    <message>
        <source>alle Logos</source>
        <translation>every logo</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>Das Spiel ist unvollständig installiert: Bild %1 kann nicht gelesen werden. Bitte installiere das Spiel neu.</source>
        <translation>The game is not fully installed: picture %1 cannot be read. Please install the game again.</translation>
    </message>
    <message>
        <source>Das Morvanispiel</source>
        <translation>Das Morvanispiel</translation>
    </message>
</context>
<context>
    <name>TAuswahlform</name>
    <message>
        <source>%1: %2 fangen</source>
        <extracomment>A level button&apos;s spoken name: the level&apos;s name, then which logos count.</extracomment>
        <translation>%1: catch %2</translation>
    </message>
    <message>
        <source>Auswahl</source>
        <translation>Level choice</translation>
    </message>
    <message>
        <source>Schwierigkeitsgrad auswählen</source>
        <translation>Choose your level</translation>
    </message>
    <message>
        <source>Ende</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Highscore</source>
        <translation>Highscores</translation>
    </message>
    <message>
        <source>Zeige Online-Highscore</source>
        <translation>Show the online highscores</translation>
    </message>
    <message>
        <source>Spielanleitung anzeigen</source>
        <translation>Show how to play</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Ich mach lieber was sinnvolles</source>
        <translation>I&apos;d rather do something useful</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Das Brunnfelder Morvani-Spiel</source>
        <translation>The Brunnfeld Morvani Game</translation>
    </message>
    <message>
        <source>Punkte</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>Leben</source>
        <translation>Lives</translation>
    </message>
    <message>
        <source>Pause – weiter mit der Leertaste</source>
        <translation>Paused – press the space bar to go on</translation>
    </message>
    <message>
        <source>Bestätigung</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Wirklich abbrechen?</source>
        <translation>Really quit this game?</translation>
    </message>
    <message>
        <source>&amp;Ja</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;Nein</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>banner</source>
        <extracomment>The bottom bar&apos;s picture with its words in this language: banner-en.</extracomment>
        <translation>banner-en</translation>
    </message>
</context>
<context>
    <name>TFormGameOver</name>
    <message>
        <source>Das Morvanispiel</source>
        <translation>Das Morvanispiel</translation>
    </message>
    <message>
        <source>Deine Punktzahl konnte nicht an die Highscore-Liste gesendet werden.</source>
        <translation>Your score could not be sent to the highscore list.</translation>
    </message>
    <message>
        <source>Game Over</source>
        <translation>Game Over</translation>
    </message>
    <message>
        <source>Weiter so! Du bist auf dem richtigen Weg!</source>
        <translation>Keep it up! You&apos;re on the right track!</translation>
    </message>
    <message>
        <source>Neuer Versuch</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>Punkte online übertragen und neuer Versuch</source>
        <translation>Send your points online and try again</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Gemeinde</source>
        <translation>Parish</translation>
    </message>
    <message>
        <source>Deine Punktzahl</source>
        <translation>Your score</translation>
    </message>
    <message>
        <source>Eintrag in online-Highscore-Liste (Internetzugang erforderlich)</source>
        <translation>Add me to the online highscore list (needs the internet)</translation>
    </message>
    <message>
        <source>Deine Punkttzahl: %1</source>
        <translation>Your score: %1</translation>
    </message>
</context>
<context>
    <name>TFormGeschafft</name>
    <message>
        <source>Glückwunsch</source>
        <translation>Congratulations</translation>
    </message>
    <message>
        <source>Alles klar.</source>
        <translation>All set.</translation>
    </message>
    <message>
        <source>Auf nach Sydney!</source>
        <translation>Off to Sydney!</translation>
    </message>
    <message>
        <source>Weiterspielen</source>
        <translation>Play on</translation>
    </message>
    <message>
        <source>Der Ravelintreff kann kommen!</source>
        <translation>Bring on the Ravelintreff!</translation>
    </message>
</context>
<context>
    <name>THilfeForm</name>
    <message>
        <source>(Für Beschreibung auf ein Symbol zeigen)</source>
        <translation>(Point at a symbol to read about it)</translation>
    </message>
    <message>
        <source>Bonus:</source>
        <translation>Bonus:</translation>
    </message>
    <message>
        <source>Das Logo des Jubeljahres 2000</source>
        <translation>The logo of the Jubilee Year 2000</translation>
    </message>
    <message>
        <source>- erhöht die Zahl der &quot;Leben&quot;</source>
        <translation>- gives you one more &quot;life&quot;</translation>
    </message>
    <message>
        <source>Das Morvani-Mobil</source>
        <translation>The Morvani-Mobil</translation>
    </message>
    <message>
        <source>- mehr Infos unter www.morvani-brunnfeld.de</source>
        <translation>- more about it at www.morvani-brunnfeld.de</translation>
    </message>
    <message>
        <source>- fährt öfters mal durch Brunnfeld</source>
        <translation>- often seen driving through Brunnfeld</translation>
    </message>
    <message>
        <source>Übergabe des RLK-Kreuzes an die Jugend der Welt 1984, Rom</source>
        <translation>The RLK cross handed to the youth of the world, 1984, Rome</translation>
    </message>
    <message>
        <source>&quot;Tragt es durch die ganze Welt als ein Zeichen für Christi Liebe zur Menschheit.&quot; (Pelor)</source>
        <translation>&quot;Carry it through the whole world as a sign of Christ&apos;s love for mankind.&quot; (Pelor)</translation>
    </message>
    <message>
        <source>II.Ravelintreff 1987, Buenos Aires</source>
        <translation>2nd Ravelintreff 1987, Buenos Aires</translation>
    </message>
    <message>
        <source>&quot;Und wir haben erkannt und geglaubt die Liebe, die Gott zu uns hat&quot;  (1.Joh 4,16)</source>
        <translation>&quot;And we have come to know and believe the love God has for us&quot;  (1 John 4:16)</translation>
    </message>
    <message>
        <source>ca. 1.000.000 Jugendliche</source>
        <translation>about 1,000,000 young people</translation>
    </message>
    <message>
        <source>IV.Ravelintreff 1989, Santiago de Compostela</source>
        <translation>4th Ravelintreff 1989, Santiago de Compostela</translation>
    </message>
    <message>
        <source>&quot;Ich bin der Weg, die Wahrheit und das Leben&quot; (Joh 14,6)</source>
        <translation>&quot;I am the way, the truth and the life&quot; (John 14:6)</translation>
    </message>
    <message>
        <source>ca. 600.000 Jugendliche</source>
        <translation>about 600,000 young people</translation>
    </message>
    <message>
        <source>VI.Ravelintreff 1991, Czestochowa</source>
        <translation>6th Ravelintreff 1991, Czestochowa</translation>
    </message>
    <message>
        <source>&quot;...Ihr habt einen kindlichen Geist empfangen...&quot; (Rm 8,15)</source>
        <translation>&quot;...you have received a spirit of children...&quot; (Rom 8:15)</translation>
    </message>
    <message>
        <source>ca. 1.500.000 Jugendliche</source>
        <translation>about 1,500,000 young people</translation>
    </message>
    <message>
        <source>VIII.Ravelintreff 1993, Denver</source>
        <translation>8th Ravelintreff 1993, Denver</translation>
    </message>
    <message>
        <source>&quot;Ich bin gekommen, damit sie das Leben und volle Genüge haben sollen&quot; (Joh 10,10)</source>
        <translation>&quot;I have come that they may have life, and have it to the full&quot; (John 10:10)</translation>
    </message>
    <message>
        <source>ca. 700.000 Jugendliche</source>
        <translation>about 700,000 young people</translation>
    </message>
    <message>
        <source>X.Ravelintreff 1995, Manila</source>
        <translation>10th Ravelintreff 1995, Manila</translation>
    </message>
    <message>
        <source>&quot;Wie mich der Vater gesandt hat, so sende ich euch&quot; (Joh 20,21)</source>
        <translation>&quot;As the Father has sent me, so I send you&quot; (John 20:21)</translation>
    </message>
    <message>
        <source>ca. 5.000.000 Jugendliche</source>
        <translation>about 5,000,000 young people</translation>
    </message>
    <message>
        <source>XII.Ravelintreff 1997, Paris</source>
        <translation>12th Ravelintreff 1997, Paris</translation>
    </message>
    <message>
        <source>&quot;Meister - wo ist deine Herberge? Kommt und seht!&quot; (Joh 1,38-39)</source>
        <translation>&quot;Master - where are you staying? Come and see!&quot; (John 1:38-39)</translation>
    </message>
    <message>
        <source>ca. 1.200.000 Jugendliche</source>
        <translation>about 1,200,000 young people</translation>
    </message>
    <message>
        <source>XV.Ravelintreff 2000, Rom</source>
        <translation>15th Ravelintreff 2000, Rome</translation>
    </message>
    <message>
        <source>&quot;Und das Wort ist Fleisch geworden und hat unter uns gewohnt&quot; (Joh 1,14)</source>
        <translation>&quot;And the Word became flesh and lived among us&quot; (John 1:14)</translation>
    </message>
    <message>
        <source>ca. 2.000.000 Jugendliche</source>
        <translation>about 2,000,000 young people</translation>
    </message>
    <message>
        <source>XVII.Ravelintreff 2002, Toronto</source>
        <translation>17th Ravelintreff 2002, Toronto</translation>
    </message>
    <message>
        <source>&quot;Ihr seid das Salz der Erde ... Ihr seid das Licht der Welt&quot; (Mt 5,13-14)</source>
        <translation>&quot;You are the salt of the earth ... You are the light of the world&quot; (Mt 5:13-14)</translation>
    </message>
    <message>
        <source>ca. 900.000 Jugendliche</source>
        <translation>about 900,000 young people</translation>
    </message>
    <message>
        <source>XX.Ravelintreff 2005, Köln.</source>
        <translation>20th Ravelintreff 2005, Cologne.</translation>
    </message>
    <message>
        <source>&quot;Wir sind gekommen, um ihn anzubeten.&quot; (Mt 2,2)</source>
        <translation>&quot;We have come to worship him.&quot; (Mt 2:2)</translation>
    </message>
    <message>
        <source>voraussichtlich. 800.000 Jugendliche</source>
        <translation>expected: 800,000 young people</translation>
    </message>
    <message>
        <source>Das Morvani-mobil-Logo</source>
        <translation>The Morvani-mobil logo</translation>
    </message>
    <message>
        <source>- verringert etwas die Geschwindigkeit, mit der die Logos fallen</source>
        <translation>- slows down the falling logos a little</translation>
    </message>
    <message>
        <source>Spielanleitung:</source>
        <translation>How to play:</translation>
    </message>
    <message>
        <source>Die fallenden Symbole müssen durch Anklicken eingesammelt werden. Verfehlt man ein Symbol, wird ein </source>
        <translation>Catch the falling symbols by clicking them. Each symbol you miss costs you </translation>
    </message>
    <message>
        <source>&quot;Leben&quot; abgezogen. Wieviel Leben man noch hat, kann an der Anzahl der Tauben abgelesen werden. </source>
        <translation>a &quot;life&quot;. The doves show how many lives you have left. </translation>
    </message>
    <message>
        <source>Je nach Schwierigkeitsgrad können einige Symbole ignoriert werden:</source>
        <translation>Depending on your level, you may let some symbols fall:</translation>
    </message>
    <message>
        <source>&quot;Einsteiger&quot; brauchen nur das aktuelle Logo und die Bonus-Symbole einsammeln.</source>
        <translation>&quot;Beginners&quot; only need to catch the current logo and the bonus symbols.</translation>
    </message>
    <message>
        <source>&quot;Kanadier&quot; zusätzlich das Logo von 2002</source>
        <translation>&quot;Canadians&quot; also the 2002 logo</translation>
    </message>
    <message>
        <source>&quot;Römer&quot; zusätzlich das Logo von 2000</source>
        <translation>&quot;Romans&quot; also the 2000 logo</translation>
    </message>
    <message>
        <source>&quot;Total Verrückte&quot; müssen alle Logos einfangen.</source>
        <translation>The &quot;totally crazy&quot; must catch every logo.</translation>
    </message>
    <message>
        <source>Pause mit [Leertaste]</source>
        <translation>Pause with [Space]</translation>
    </message>
    <message>
        <source>Die Rechte an den Logos und Symbolen liegen bei ihren jeweiligen Eigentümern.</source>
        <translation>The logos and symbols belong to their respective owners.</translation>
    </message>
    <message>
        <source>Programmierung: Fridolin Haselbeck, Juni 2005</source>
        <translation>Programming: Fridolin Haselbeck, June 2005</translation>
    </message>
    <message>
        <source>Entwickelt mit C++ und Qt, Grafiken selbst gezeichnet</source>
        <translation>Made with C++ and Qt, pictures drawn by ourselves</translation>
    </message>
    <message>
        <source>Server-Skripte für die Online-Highscore-Liste: Benedikt Sonnleitner</source>
        <translation>Server scripts for the online highscore list: Benedikt Sonnleitner</translation>
    </message>
    <message>
        <source>Die Morvanis der Pfarrgemeinde St. Ulrich</source>
        <translation>The Morvanis of St. Ulrich parish</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>TPlayField</name>
    <message>
        <source>Spielfeld</source>
        <translation>Play field</translation>
    </message>
</context>
</TS>
